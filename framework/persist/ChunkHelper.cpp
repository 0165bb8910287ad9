#include "framework/persist/ChunkHelper.h"

namespace QRWApiLib {

HRESULT CQRWCPP_ChunkHelper::Load(IQRW_ChunkReader* reader)
{
    if (!reader)
        return E_INVALIDARG;
    if (!m_wrapped)
        return ReadContent(*reader);
    GUID key{};
    u32 size = 0;
    QRW_RETURN_IF_FAILED(reader->GetCurrentKey(&key, &size));
    if (key != m_chunkId)
        return S_FALSE;
    QRW_RETURN_IF_FAILED(reader->EnterChunk());
    QRW_RETURN_IF_FAILED(ReadContent(*reader));
    return reader->LeaveChunk();
}

HRESULT CQRWCPP_ChunkHelper::Save(IQRW_ChunkWriter* writer)
{
    if (!writer)
        return E_INVALIDARG;
    if (!m_wrapped)
        return WriteContent(*writer);
    QRW_RETURN_IF_FAILED(writer->BeginChunk(&m_chunkId));
    QRW_RETURN_IF_FAILED(WriteContent(*writer));
    return writer->EndChunk();
}

} // namespace QRWApiLib
