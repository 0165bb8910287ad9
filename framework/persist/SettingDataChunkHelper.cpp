/*
 * Walks an object's persistent settings to save them, and on loading hands each known entry to the
 * matching setter. The descriptor's type decides whether an entry travels as plain bytes or as an
 * object. Reader and writer failures stop the work at once, while setter failures are only noted
 * until TakeSetterFailure collects them. Bind must have supplied the settings before either
 * direction runs.
 */
#include "framework/persist/SettingDataChunkHelper.h"

#include "framework/persist/Records.h"

#include <utility>

namespace QRWApiLib {
namespace {

// These three answers mean that the setter turned the value down, so NoteSetterResult passes over
// them.
bool IsRefusal(HRESULT result)
{
    return result == E_INVALIDARG || result == E_POINTER || result == E_ACCESSDENIED;
}

} // namespace

HRESULT CQRWCPP_SettingDataChunkHelper::TakeSetterFailure()
{
    // Reading also clears, so a failure is reported once and the next load starts from S_OK.
    return std::exchange(m_setterFailure, S_OK);
}

void CQRWCPP_SettingDataChunkHelper::NoteSetterResult(HRESULT result)
{
    // Only the first failure is kept: after E_INVALIDARG, E_FAIL and E_OUTOFMEMORY in turn, E_FAIL
    // is what remains.
    if (FAILED(result) && !IsRefusal(result) && SUCCEEDED(m_setterFailure))
        m_setterFailure = result;
}

void CQRWCPP_SettingDataChunkHelper::Bind(IQRWCPP_SettingDataInfo& settings, bool type2)
{
    // The settings are not owned here and must outlive this helper.
    m_settings = &settings;
    SetChunkId(type2 ? CHUNK_SettingProperties : GUID_NULL);
}

u32 CQRWCPP_SettingDataChunkHelper::SavedType(const GUID& key)
{
    u8 persistent = 0;
    QRWCPP_SETTINGDATADESC descriptor{};
    const HRESULT result = m_settings->GetSettingDescriptor(&key, &persistent, &descriptor);
    // An unknown key and a setting that is not persistent both give 0, so callers need a single
    // test.
    return SUCCEEDED(result) && persistent ? descriptor.type : 0;
}

HRESULT CQRWCPP_SettingDataChunkHelper::ReadContent(IQRW_ChunkReader& reader)
{
    return ReadEntries(reader, [&] { return ReadRecord(reader); });
}

HRESULT CQRWCPP_SettingDataChunkHelper::ReadRecord(IQRW_ChunkReader& reader)
{
    GUID key{};
    u32 size = 0;
    QRW_RETURN_IF_FAILED(reader.GetCurrentKey(&key, &size));
    const u32 type = SavedType(key);
    // This answer comes before anything is read, so the reader still stands on the entry and
    // another party can take it.
    if (type == 0)
        return S_FALSE;

    if (type == QRW_SETTINGTYPE_OBJECT) {
        CQRWCPP_InterfacePtr<IUnknown> object;
        // An empty entry leaves `object` null, and the setter is then called with null to clear
        // the setting.
        QRW_RETURN_IF_FAILED(ReadObjectEntry(reader, size, object));
        NoteSetterResult(m_settings->SetSettingObject(&key, object.Get()));
        return S_OK;
    }
    RecordBuffer record;
    QRW_RETURN_IF_FAILED(record.Reset(size));
    QRW_RETURN_IF_FAILED(record.Read(reader));
    NoteSetterResult(m_settings->SetSettingData(&key, record.Data(), size));
    return S_OK;
}

HRESULT CQRWCPP_SettingDataChunkHelper::WriteContent(IQRW_ChunkWriter& writer)
{
    GUID key{};
    // The failure that NextKey gives after the last key is the normal end of this loop.
    for (IQRWCPP_SettingDataInfo::KeyCursor cursor; SUCCEEDED(m_settings->NextKey(cursor, &key));) {
        if (const u32 type = SavedType(key); type != 0)
            QRW_RETURN_IF_FAILED(type == QRW_SETTINGTYPE_OBJECT ? WriteObject(writer, key) : WriteValue(writer, key));
    }
    return S_OK;
}

HRESULT CQRWCPP_SettingDataChunkHelper::WriteValue(IQRW_ChunkWriter& writer, const GUID& key)
{
    RecordBuffer record;
    const HRESULT result = record.Fetch(
        [&](void* buffer, u32 size, u32* needed) { return m_settings->GetSettingData(&key, buffer, size, needed); });
    if (result == E_ACCESSDENIED)
        return S_OK; // A write-only setting has nothing to save.
    QRW_RETURN_IF_FAILED(result);
    return record.Write(writer, key);
}

HRESULT CQRWCPP_SettingDataChunkHelper::WriteObject(IQRW_ChunkWriter& writer, const GUID& key)
{
    CQRWCPP_InterfacePtr<IUnknown> object;
    QRW_RETURN_IF_FAILED(m_settings->GetSettingObject(&key, object.Put()));
    // An object that cannot save itself is saved as none.
    CQRWCPP_InterfacePtr<IQRW_Persistent> persistent;
    // A null object skips the query and E_NOINTERFACE is let through. Both leave `persistent`
    // null, which is written as an empty record. Another failure of the query ends the save.
    if (const HRESULT result = object ? persistent.Query(*object) : S_OK; result != E_NOINTERFACE)
        QRW_RETURN_IF_FAILED(result);
    return WriteObjectEntry(writer, key, persistent.Get());
}

} // namespace QRWApiLib
