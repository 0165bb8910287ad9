#include "framework/persist/PersistentBase.h"

#include "framework/notify/Guards.h"
#include "framework/object/Errors.h"
#include "framework/persist/Records.h"

#include <algorithm>

namespace QRWApiLib {

CQRW_PersistentBase::CQRW_PersistentBase()
{
    m_extendChunk.Bind(CHUNK_Extension, this, &CQRW_PersistentBase::ReadExtendChunk,
                       &CQRW_PersistentBase::WriteExtendChunk);
}

CQRW_PersistentBase::~CQRW_PersistentBase() = default;

HRESULT CQRW_PersistentBase::RegisterChunkHelper(CQRWCPP_ChunkHelper* helper)
{
    return helper ? m_chunkHelpers.Append(helper) : E_INVALIDARG;
}

HRESULT CQRW_PersistentBase::RegisterSettingChunk(IQRWCPP_SettingDataInfo& settings, bool type2)
{
    m_settingChunk.Bind(settings, type2);
    return RegisterChunkHelper(&m_settingChunk);
}

HRESULT CQRW_PersistentBase::SetGuidEntry(const GUID& key, void* memory, u32 size)
{
    return CatchExceptions([&] {
        m_recordTable[key] = {memory, size};
        return S_OK;
    });
}

HRESULT CQRW_PersistentBase::LoadState(IQRW_SynchronizedObject& self, CQRWCPP_ReaderWriterLockImpl& lock,
                                       IQRW_ChunkReader* reader)
{
    // The setters' modifications nest in this one, so listeners hear of the whole load once, even of one that fails.
    const CQRWCPP_ModifyScope scope(self, lock);
    QRW_RETURN_IF_FAILED(scope.Result());
    if (!reader)
        return E_INVALIDARG;
    return CatchExceptions([&] {
        QRW_RETURN_IF_FAILED(OnBeginLoad());
        m_settingChunk.TakeSetterFailure(); // in case an exception ended the last load
        const HRESULT read = ReadAllChunks(*reader);
        // A setter's failure came first, and the records after it have been applied all the same.
        const HRESULT setterFailure = m_settingChunk.TakeSetterFailure();
        if (FAILED(read))
            return FAILED(setterFailure) ? setterFailure : read;
        const HRESULT ended = OnEndLoad();
        if (FAILED(setterFailure))
            return setterFailure;
        return FAILED(ended) ? ended : S_OK;
    });
}

HRESULT CQRW_PersistentBase::ReadAllChunks(IQRW_ChunkReader& reader)
{
    RecordBuffer scratch;
    while (SUCCEEDED(reader.MoveNext())) {
        GUID key{};
        u32 size = 0;
        QRW_RETURN_IF_FAILED(reader.GetCurrentKey(&key, &size));
        const HRESULT offered = OfferToHelpers(reader);
        QRW_RETURN_IF_FAILED(offered);
        if (offered != S_OK)
            QRW_RETURN_IF_FAILED(ReadBoundRecord(reader, key, size, scratch));
    }
    return S_OK;
}

HRESULT CQRW_PersistentBase::OfferToHelpers(IQRW_ChunkReader& reader)
{
    HRESULT result = UserDataHelper().Load(&reader);
    const auto offer = [&](CQRWCPP_ChunkHelper* helper) {
        if (SUCCEEDED(result) && result != S_OK)
            result = helper->Load(&reader);
    };
    offer(&m_extendChunk);
    std::ranges::for_each(m_chunkHelpers, offer);
    return result;
}

HRESULT CQRW_PersistentBase::ReadBoundRecord(IQRW_ChunkReader& reader, const GUID& key, u32 size, RecordBuffer& scratch)
{
    const auto found = m_recordTable.find(key);
    if (found == m_recordTable.end())
        return OnUnhandledChunk(key, reader);
    if (const BoundRecord& record = found->second; record.memory) {
        u32 read = 0;
        return reader.ReadData(record.memory, std::min(size, record.size), &read);
    }
    QRW_RETURN_IF_FAILED(scratch.Reset(size));
    QRW_RETURN_IF_FAILED(scratch.Read(reader));
    SetRecordData(key, scratch.Data(), size);
    return S_OK;
}

HRESULT CQRW_PersistentBase::SaveState(IQRW_SynchronizedObject& self, CQRWCPP_ReaderWriterLockImpl& lock,
                                       IQRW_ChunkWriter* writer)
{
    const CQRWCPP_ForbidModifyManager unchanging(&self);
    QRW_RETURN_IF_FAILED(unchanging.Result());
    const CQRWCPP_ReadLockGuard reading(lock);
    if (!writer)
        return E_INVALIDARG;
    return CatchExceptions([&] {
        QRW_RETURN_IF_FAILED(OnBeginSave());
        QRW_RETURN_IF_FAILED(WriteAllChunks(*writer));
        QRW_RETURN_IF_FAILED(OnEndSave());
        return S_OK;
    });
}

HRESULT CQRW_PersistentBase::WriteAllChunks(IQRW_ChunkWriter& writer)
{
    QRW_RETURN_IF_FAILED(UserDataHelper().Save(&writer));
    QRW_RETURN_IF_FAILED(m_extendChunk.Save(&writer));
    for (CQRWCPP_ChunkHelper* helper : m_chunkHelpers)
        QRW_RETURN_IF_FAILED(helper->Save(&writer));
    RecordBuffer scratch;
    for (const auto& [key, record] : m_recordTable)
        QRW_RETURN_IF_FAILED(record.memory ? writer.WriteData(&key, record.memory, record.size)
                                           : WriteAccessorRecord(writer, key, scratch));
    return S_OK;
}

HRESULT CQRW_PersistentBase::WriteAccessorRecord(IQRW_ChunkWriter& writer, const GUID& key, RecordBuffer& scratch)
{
    bool leftOut = false;
    const HRESULT result = scratch.Fetch([&](void* buffer, u32 size, u32* needed) {
        const HRESULT answer = GetRecordData(key, buffer, size, needed);
        leftOut = !buffer && answer == E_INVALIDARG;
        return answer;
    });
    if (leftOut)
        return S_OK;
    QRW_RETURN_IF_FAILED(result);
    return scratch.Write(writer, key);
}

HRESULT CQRW_PersistentBase::RunHook(IQRW_SynchronizedObject& self, u32 argument)
{
    const CQRWCPP_ModifyManager modification(&self);
    QRW_RETURN_IF_FAILED(modification.Result());
    return CatchExceptions([&] { return OnInvokeHook(argument); });
}

} // namespace QRWApiLib
