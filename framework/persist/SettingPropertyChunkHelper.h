#pragma once

#include "framework/persist/ChunkHelper.h"

#include <memory>
#include <vector>

namespace QRWApiLib {

/// One saved item: a block of data or an object. Only the two accessors of its type are called.
class CQRWCPP_SettingPropertyType2Chunk {
public:
    enum class Type : u32 { Data, Object };

    virtual ~CQRWCPP_SettingPropertyType2Chunk() = default;

    virtual const GUID& GetKey() const = 0;
    virtual Type GetType() const = 0;
    /// With no buffer, tells the size.
    virtual HRESULT GetData(void* buffer, u32 size, u32* needed) = 0;
    virtual HRESULT SetData(const void* data, u32 size) = 0;
    virtual HRESULT GetObject(IUnknown** out) = 0;
    virtual HRESULT SetObject(IUnknown* object) = 0;
};

/// Saves a list of items, each under its key. On loading, an entry that no item has the key of is passed over.
class CQRWCPP_SettingPropertyType2ChunkHelper final : public CQRWCPP_ChunkHelper {
public:
    using Item = CQRWCPP_SettingPropertyType2Chunk;

    explicit CQRWCPP_SettingPropertyType2ChunkHelper(bool wrapped, std::vector<std::unique_ptr<Item>> items = {})
        : CQRWCPP_ChunkHelper(CHUNK_SettingProperties, wrapped), m_items(std::move(items))
    {
    }

private:
    HRESULT ReadContent(IQRW_ChunkReader& reader) override;
    HRESULT WriteContent(IQRW_ChunkWriter& writer) override;
    HRESULT ReadItem(IQRW_ChunkReader& reader);

    const std::vector<std::unique_ptr<Item>> m_items;
};

} // namespace QRWApiLib
