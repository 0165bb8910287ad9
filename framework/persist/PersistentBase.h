#pragma once

#include "base/Vector.h"
#include "framework/object/Locks.h"
#include "framework/persist/SettingDataChunkHelper.h"

#include <map>

namespace QRWApiLib {

class RecordBuffer;

/// Saving and loading, for every class alike.
///
/// A state is written as the user data, the extension chunk, the registered helpers, then the record table. Each entry
/// that is read is offered to the same parties in the same order, so it may stand anywhere.
class CQRW_PersistentBase {
protected:
    CQRW_PersistentBase();
    ~CQRW_PersistentBase();

    // Helpers and records are entered while the object is initialised, and must live as long as it does.

    HRESULT RegisterChunkHelper(CQRWCPP_ChunkHelper* helper);
    /// Binds a top-level record to `memory`; without memory, to GetRecordData and SetRecordData.
    HRESULT SetGuidEntry(const GUID& key, void* memory, u32 size);

    // The hooks of a load run under the object's write lock, those of a save under its read lock.

    virtual HRESULT OnBeginLoad() { return S_OK; }
    /// The reader stands on an entry that nobody took. Success skips it.
    virtual HRESULT OnUnhandledChunk(const GUID& /*key*/, IQRW_ChunkReader&) { return S_OK; }
    virtual HRESULT OnEndLoad() { return S_OK; }
    virtual HRESULT OnBeginSave() { return S_OK; }
    virtual HRESULT WriteAllChunks(IQRW_ChunkWriter& writer);
    virtual HRESULT OnEndSave() { return S_OK; }
    virtual HRESULT ReadExtendChunk(IQRW_ChunkReader&) { return S_OK; }
    virtual HRESULT WriteExtendChunk(IQRW_ChunkWriter&) { return S_OK; }
    /// Asked first with no buffer, for the size; E_INVALIDARG then leaves the record out.
    virtual HRESULT GetRecordData(const GUID& /*key*/, void* /*buffer*/, u32 /*size*/, u32* /*needed*/)
    {
        return E_INVALIDARG;
    }
    /// A failure does not stop the load.
    virtual HRESULT SetRecordData(const GUID& /*key*/, const void* /*data*/, u32 /*size*/) { return E_INVALIDARG; }
    virtual HRESULT OnInvokeHook(u32 /*argument*/) { return S_OK; }

private:
    template <class I, class UserDataChunk>
    friend class CQRW_PersistentT;

    struct BoundRecord {
        void* memory;
        u32 size;
    };

    virtual CQRWCPP_ChunkHelper& UserDataHelper() = 0;

    HRESULT RegisterSettingChunk(IQRWCPP_SettingDataInfo& settings, bool type2);
    HRESULT LoadState(IQRW_SynchronizedObject& self, CQRWCPP_ReaderWriterLockImpl& lock, IQRW_ChunkReader* reader);
    HRESULT SaveState(IQRW_SynchronizedObject& self, CQRWCPP_ReaderWriterLockImpl& lock, IQRW_ChunkWriter* writer);
    HRESULT RunHook(IQRW_SynchronizedObject& self, u32 argument);

    HRESULT ReadAllChunks(IQRW_ChunkReader& reader);
    /// S_OK once a helper has taken the entry.
    HRESULT OfferToHelpers(IQRW_ChunkReader& reader);
    HRESULT ReadBoundRecord(IQRW_ChunkReader& reader, const GUID& key, u32 size, RecordBuffer& scratch);
    HRESULT WriteAccessorRecord(IQRW_ChunkWriter& writer, const GUID& key, RecordBuffer& scratch);

    std::map<GUID, BoundRecord> m_recordTable;
    CQRWCPP_Vector<CQRWCPP_ChunkHelper*> m_chunkHelpers;
    CQRWCPP_ChunkHelper_MethodRef<CQRW_PersistentBase> m_extendChunk;
    CQRWCPP_SettingDataChunkHelper m_settingChunk;
};

} // namespace QRWApiLib
