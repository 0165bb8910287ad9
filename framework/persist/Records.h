// Moving one record or one object between the module and the host's reader or writer.
#pragma once

#include "base/ByteBuffer.h"
#include "platform/InterfacePtr.h"
#include "qrw/Persistent.h"

#include <algorithm>

namespace QRWApiLib {

/// The payload of one record at a time. Its memory is reused, and the host never gets a null pointer from it.
class RecordBuffer {
public:
    u8* Data() { return m_bytes.Size() > 0 ? m_bytes.Data() : &m_nothing; }
    u32 Size() const { return u32(m_bytes.Size()); }
    /// How much of Size() the last Read or Fetch delivered. The rest is zero.
    u32 Delivered() const { return m_delivered; }

    /// Makes it `size` bytes of zero. E_INVALIDARG from 2^31 on.
    HRESULT Reset(u32 size);
    /// Fills it from the record that the reader stands on.
    HRESULT Read(IQRW_ChunkReader& reader);

    /// Fills it from `get(buffer, size, needed)`, which is first asked with no buffer, for the size.
    template <class Get>
    HRESULT Fetch(Get get)
    {
        u32 size = 0;
        QRW_RETURN_IF_FAILED(get(nullptr, 0, &size));
        QRW_RETURN_IF_FAILED(Reset(size));
        QRW_RETURN_IF_FAILED(get(Data(), Size(), &size));
        m_delivered = std::min(size, Size());
        return S_OK;
    }

    HRESULT Write(IQRW_ChunkWriter& writer, const GUID& key) { return writer.WriteData(&key, Data(), m_delivered); }

private:
    CQRWCPP_ByteBuffer m_bytes;
    u32 m_delivered = 0;
    u8 m_nothing = 0;
};

/// The object in the entry of `size` bytes that the reader stands on; an empty entry holds none.
HRESULT ReadObjectEntry(IQRW_ChunkReader& reader, u32 size, CQRWCPP_InterfacePtr<IUnknown>& object);

/// A chunk around the object, or an empty record for none.
HRESULT WriteObjectEntry(IQRW_ChunkWriter& writer, const GUID& key, IUnknown* object);

} // namespace QRWApiLib
