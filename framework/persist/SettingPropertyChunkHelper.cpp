/*
 * Saves a fixed list of items in list order and, on loading, finds the item for each entry by its
 * key. The item's type selects the pair of accessors used, so an entry is read in the form in
 * which SaveItem wrote it.
 */
#include "framework/persist/SettingPropertyChunkHelper.h"

#include "framework/persist/Records.h"

namespace QRWApiLib {

namespace {

using Item = CQRWCPP_SettingPropertyType2Chunk;

HRESULT LoadItem(Item& item, IQRW_ChunkReader& reader, u32 size)
{
    switch (item.GetType()) {
    case Item::Type::Data: {
        RecordBuffer record;
        // Each failure of Reset is reported as lack of memory, including its E_INVALIDARG for a
        // size of 2^31 or more.
        if (FAILED(record.Reset(size)))
            return E_OUTOFMEMORY;
        QRW_RETURN_IF_FAILED(record.Read(reader));
        // The item gets only what was delivered: of 16 bytes announced and 10 read, it sees 10.
        // Its failure goes straight back to the caller and is not put aside.
        return item.SetData(record.Data(), record.Delivered());
    }
    case Item::Type::Object: {
        CQRWCPP_InterfacePtr<IUnknown> object;
        QRW_RETURN_IF_FAILED(ReadObjectEntry(reader, size, object));
        return item.SetObject(object.Get());
    }
    }
    // Reached only when GetType returns a value outside the enumeration.
    return E_UNEXPECTED;
}

HRESULT SaveItem(Item& item, IQRW_ChunkWriter& writer)
{
    switch (item.GetType()) {
    case Item::Type::Data: {
        RecordBuffer record;
        // The item is asked twice, for the size and then for the bytes, so GetData must answer
        // both calls.
        QRW_RETURN_IF_FAILED(
            record.Fetch([&](void* buffer, u32 size, u32* needed) { return item.GetData(buffer, size, needed); }));
        return record.Write(writer, item.GetKey());
    }
    case Item::Type::Object: {
        CQRWCPP_InterfacePtr<IUnknown> object;
        QRW_RETURN_IF_FAILED(item.GetObject(object.Put()));
        return WriteObjectEntry(writer, item.GetKey(), object.Get());
    }
    }
    return E_UNEXPECTED;
}

} // namespace

HRESULT CQRWCPP_SettingPropertyType2ChunkHelper::ReadContent(IQRW_ChunkReader& reader)
{
    return ReadEntries(reader, [&] { return ReadItem(reader); });
}

HRESULT CQRWCPP_SettingPropertyType2ChunkHelper::ReadItem(IQRW_ChunkReader& reader)
{
    GUID key{};
    u32 size = 0;
    QRW_RETURN_IF_FAILED(reader.GetCurrentKey(&key, &size));
    for (const auto& item : m_items) {
        // The first match takes the entry. Were two items to share a key, both would be saved but
        // only the earlier one loaded.
        if (item->GetKey() == key)
            return LoadItem(*item, reader, size);
    }
    return S_FALSE;
}

HRESULT CQRWCPP_SettingPropertyType2ChunkHelper::WriteContent(IQRW_ChunkWriter& writer)
{
    // The first failure ends the save, and the items after it are not written.
    for (const auto& item : m_items)
        QRW_RETURN_IF_FAILED(SaveItem(*item, writer));
    return S_OK;
}

} // namespace QRWApiLib
