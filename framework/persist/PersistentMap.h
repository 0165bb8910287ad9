#pragma once

#include "base/ByteBuffer.h"
#include "framework/persist/ChunkHelper.h"
#include "platform/Sync.h"

#include <map>

namespace QRWApiLib {

/// GUID-keyed byte values, saved as one chunk with a record for each. Any thread may call it.
class CQRWCPP_PersistentMap : public CQRWCPP_ChunkHelper {
public:
    explicit CQRWCPP_PersistentMap(const GUID& chunkId) : CQRWCPP_ChunkHelper(chunkId, true) {}

    /// With no buffer, tells the length. A value is never cut to fit: too little room is E_INVALIDARG.
    HRESULT GetValue(const GUID& key, void* buffer, i32 size, u32* needed) const;
    /// A size of 0 removes the key, so no value is ever empty.
    HRESULT SetValue(const GUID& key, const void* data, i32 size);
    HRESULT Clear();
    u32 GetCount() const;
    /// Keys count from 0, in GUID order.
    HRESULT GetKey(i32 index, GUID* key) const;

private:
    HRESULT ReadContent(IQRW_ChunkReader& reader) override;
    HRESULT WriteContent(IQRW_ChunkWriter& writer) override;

    mutable CCriticalSection m_section;
    std::map<GUID, CQRWCPP_ByteBuffer> m_values;
};

/// The two stores of user data differ only in the chunk that they are saved under.
struct CQRWCPP_UserDataChunk_DelphiCompatible final : CQRWCPP_PersistentMap {
    CQRWCPP_UserDataChunk_DelphiCompatible() : CQRWCPP_PersistentMap(CHUNK_UserData_DelphiCompatible) {}
};

struct CQRWCPP_UserDataChunk_Standard final : CQRWCPP_PersistentMap {
    CQRWCPP_UserDataChunk_Standard() : CQRWCPP_PersistentMap(CHUNK_UserData_Standard) {}
};

} // namespace QRWApiLib
