// The framing of a saved state. Whatever an object saves goes through a chunk helper.
#pragma once

#include "qrw/Persistent.h"

namespace QRWApiLib {

/// Saves its content inside a chunk of its own (wrapped), or flat at the level where it stands.
///
/// A failure inside a chunk leaves that chunk open: the caller gives up the whole save or load.
class CQRWCPP_ChunkHelper {
public:
    CQRWCPP_ChunkHelper(const GUID& chunkId, bool wrapped) : m_chunkId(chunkId), m_wrapped(wrapped) {}
    virtual ~CQRWCPP_ChunkHelper() = default;
    CQRWCPP_ChunkHelper(const CQRWCPP_ChunkHelper&) = delete;
    CQRWCPP_ChunkHelper& operator=(const CQRWCPP_ChunkHelper&) = delete;

    /// Offers the entry that the reader stands on. S_FALSE, with the reader unmoved, says that it is someone else's.
    HRESULT Load(IQRW_ChunkReader* reader);
    HRESULT Save(IQRW_ChunkWriter* writer);

protected:
    /// Wrapped, the reader is inside the chunk. Flat, it is on any entry at all, which the helper judges for itself.
    virtual HRESULT ReadContent(IQRW_ChunkReader& reader) = 0;
    virtual HRESULT WriteContent(IQRW_ChunkWriter& writer) = 0;

    /// A ReadContent for helpers that judge entry by entry: all those of the chunk or, flat, the one offered.
    template <class ReadEntry>
    HRESULT ReadEntries(IQRW_ChunkReader& reader, ReadEntry readEntry) const
    {
        if (!m_wrapped)
            return readEntry();
        while (SUCCEEDED(reader.MoveNext()))
            QRW_RETURN_IF_FAILED(readEntry());
        return S_OK;
    }

    /// GUID_NULL stands for flat.
    void SetChunkId(const GUID& chunkId)
    {
        m_chunkId = chunkId;
        m_wrapped = chunkId != GUID_NULL;
    }

private:
    GUID m_chunkId;
    bool m_wrapped;
};

/// Leaves the content to two methods of the object that it is a member of. It is of no use until it is bound.
template <class Owner>
class CQRWCPP_ChunkHelper_MethodRef : public CQRWCPP_ChunkHelper {
public:
    using ReadMethod = HRESULT (Owner::*)(IQRW_ChunkReader&);
    using WriteMethod = HRESULT (Owner::*)(IQRW_ChunkWriter&);

    CQRWCPP_ChunkHelper_MethodRef() : CQRWCPP_ChunkHelper(GUID_NULL, false) {}

    HRESULT Bind(const GUID& chunkId, Owner* owner, ReadMethod read, WriteMethod write)
    {
        if (!owner || !read || !write)
            return E_POINTER;
        SetChunkId(chunkId);
        m_owner = owner;
        m_read = read;
        m_write = write;
        return S_OK;
    }

private:
    HRESULT ReadContent(IQRW_ChunkReader& reader) override { return (m_owner->*m_read)(reader); }
    HRESULT WriteContent(IQRW_ChunkWriter& writer) override { return (m_owner->*m_write)(writer); }

    Owner* m_owner = nullptr;
    ReadMethod m_read = nullptr;
    WriteMethod m_write = nullptr;
};

} // namespace QRWApiLib
