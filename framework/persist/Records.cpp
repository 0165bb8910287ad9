/*
 * Fills a reusable buffer from one record, and reads or writes an object as a chunk of its own,
 * with an empty record standing for no object.
 */
#include "framework/persist/Records.h"

namespace QRWApiLib {

HRESULT RecordBuffer::Reset(u32 size)
{
    // Dropping the old bytes first keeps the last record's content out of the new one.
    QRW_RETURN_IF_FAILED(m_bytes.Resize(0));
    return m_bytes.Resize(i32(size));
}

HRESULT RecordBuffer::Read(IQRW_ChunkReader& reader)
{
    u32 read = 0;
    const HRESULT result = reader.ReadData(Data(), Size(), &read);
    // The count is capped at the room given, so Write cannot run past the buffer.
    m_delivered = std::min(read, Size());
    return result;
}

HRESULT ReadObjectEntry(IQRW_ChunkReader& reader, u32 size, CQRWCPP_InterfacePtr<IUnknown>& object)
{
    // Nothing is entered or read here, and `object` stays as the caller passed it.
    if (i32(size) <= 0)
        return S_OK;
    QRW_RETURN_IF_FAILED(reader.EnterChunk());
    QRW_RETURN_IF_FAILED(reader.ReadObject(object.Put()));
    return reader.LeaveChunk();
}

HRESULT WriteObjectEntry(IQRW_ChunkWriter& writer, const GUID& key, IUnknown* object)
{
    if (!object)
        return writer.WriteData(&key, "", 0);
    QRW_RETURN_IF_FAILED(writer.BeginChunk(&key));
    QRW_RETURN_IF_FAILED(writer.WriteObject(object));
    return writer.EndChunk();
}

} // namespace QRWApiLib
