/*
 * Serves a fixed list of items to the settings under test and notes the values they ask for, so a
 * test can check both choice and order.
 */
#pragma once

#include "qrw/SystemSetting.h"

#include <vector>

/// A host's list of per-class selections that notes which values are asked for.
struct SettingSource final : IQRW_SystemSettingSource {
    struct Item {
        GUID clsid;
        GUID id;
        u64 value;
    };

    explicit SettingSource(std::vector<Item> list) : items(std::move(list)) {}

    HRESULT QRW_CALL QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // Counts nothing, because the tests keep the source on the stack.
    u32 QRW_CALL AddRef() override { return 1; }
    u32 QRW_CALL Release() override { return 1; }
    i32 QRW_CALL GetCount() override { return i32(items.size()); }

    HRESULT QRW_CALL GetItem(u32 index, GUID* clsid, GUID* id) override
    {
        // GetValue answers for this item alone, so it must follow the GetItem of the same one.
        current = items[index];
        *clsid = current.clsid;
        *id = current.id;
        return index == failingIndex ? E_ACCESSDENIED : S_OK;
    }

    HRESULT QRW_CALL GetValue(const GUID* clsid, const GUID* id, u64* value) override
    {
        *value = asked.emplace_back(current.value);
        return *clsid == current.clsid && *id == current.id ? S_OK : E_INVALIDARG;
    }

    std::vector<Item> items;
    // Matches no index by default.
    u32 failingIndex = ~0u;
    Item current{};
    std::vector<u64> asked;
};
