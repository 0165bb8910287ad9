#pragma once

#include "qrw/Interface.h"

namespace QRWApiLib {

/// An object's settings, by GUID, as IQRW_Interface and the saved state reach them. It is a member of that object and
/// is not counted. No exception leaves it.
struct IQRWCPP_SettingDataInfo {
    /// A place among the keys. Each caller has its own, so any number of saves may walk them at once.
    struct KeyCursor {
        std::size_t next = 0;
    };

    virtual HRESULT GetSettingData(const GUID* id, void* buffer, u32 size, u32* needed) = 0;
    virtual HRESULT SetSettingData(const GUID* id, const void* data, u32 size) = 0;
    virtual HRESULT GetSettingObject(const GUID* id, IUnknown** object) = 0;
    virtual HRESULT SetSettingObject(const GUID* id, IUnknown* object) = 0;
    /// Either output may be null. Only a persistent setting is saved and loaded.
    virtual HRESULT GetSettingDescriptor(const GUID* id, u8* persistent, QRWCPP_SETTINGDATADESC* descriptor) = 0;
    virtual HRESULT GetSettingAuxData(const GUID* id, const void* value, u32 size, void* result) = 0;
    /// The keys in the order of their declaration, then E_FAIL.
    virtual HRESULT NextKey(KeyCursor& cursor, GUID* key) = 0;

protected:
    ~IQRWCPP_SettingDataInfo() = default;
};

} // namespace QRWApiLib
