#pragma once

#include "framework/persist/ChunkHelper.h"
#include "framework/persist/SettingDataInfo.h"

namespace QRWApiLib {

/// Saves each persistent setting as an entry under its GUID, and loads such entries through the setters.
class CQRWCPP_SettingDataChunkHelper final : public CQRWCPP_ChunkHelper {
public:
    CQRWCPP_SettingDataChunkHelper() : CQRWCPP_ChunkHelper(GUID_NULL, false) {}

    /// Comes before any use. With `type2` the entries stand inside one chunk.
    void Bind(IQRWCPP_SettingDataInfo& settings, bool type2);

    /// The first failure of a setter since the last call, or S_OK. A setter's refusal of a value is no failure.
    ///
    /// A failing setter ends no load: it costs its own setting, and the records after it are still applied. The load
    /// reports the failure when it has read them all.
    HRESULT TakeSetterFailure();

private:
    HRESULT ReadContent(IQRW_ChunkReader& reader) override;
    HRESULT WriteContent(IQRW_ChunkWriter& writer) override;

    /// S_FALSE for an entry that is no setting's.
    HRESULT ReadRecord(IQRW_ChunkReader& reader);
    HRESULT WriteValue(IQRW_ChunkWriter& writer, const GUID& key);
    HRESULT WriteObject(IQRW_ChunkWriter& writer, const GUID& key);
    /// 0 for a key that is not saved.
    u32 SavedType(const GUID& key);
    void NoteSetterResult(HRESULT result);

    IQRWCPP_SettingDataInfo* m_settings = nullptr;
    /// Written only while the object's write lock is held, by the one load that holds it.
    HRESULT m_setterFailure = S_OK;
};

} // namespace QRWApiLib
