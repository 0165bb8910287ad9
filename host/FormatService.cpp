/*
 * Answers questions about audio types and creates the buffers and views that fit them. The methods
 * that return an HRESULT first ask the ledger, which can make them fail; the two yes-or-no checks
 * do not.
 */
#include "host/FormatService.h"

#include "host/MediaTypes.h"
#include "host/MemoryBuffer.h"

namespace StandIn {

BOOL FormatService::CompareMediaTypes(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, u32)
{
    return SameStream(*a, *b);
}

BOOL FormatService::CheckMediaType(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer)
{
    // Both sample formats pass with any frame count from zero up. The buffer is optional, and its
    // size matters only when there is one.
    if ((type->format != QRW_FORMAT_FLOAT32 && type->format != QRW_FORMAT_INT16) || type->frameCount < 0)
        return FALSE;
    return !buffer || CanHold(*buffer, *type);
}

HRESULT FormatService::DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* bytesPerFrame, u32* format,
                                         u32* channelMask, u32* sampleRate)
{
    // A refused call returns before anything is written, so the four outputs keep their old
    // values.
    QRW_RETURN_IF_FAILED(m_ledger.Admit("DescribeMediaType"));
    *bytesPerFrame = BytesPerFrame(*type);
    *format = type->format;
    *channelMask = type->channelMask;
    *sampleRate = u32(type->sampleRate);
    return S_OK;
}

HRESULT FormatService::CreateMemoryBuffer(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateMemoryBuffer"));
    const u32 bytesPerFrame = BytesPerFrame(*type);
    // This must come before the limit below, which divides by the frame size.
    if (bytesPerFrame == 0 || type->frameCount < 0)
        return E_INVALIDARG;
    // Keeps the size in bytes within an i32. At 8 bytes a frame the most is 268435455 frames; one
    // more would make 2147483648 bytes.
    if (type->frameCount > INT32_MAX / bytesPerFrame)
        return E_OUTOFMEMORY;
    return Create<MemoryBuffer>(out, m_ledger, m_strict, bytesPerFrame, i32(type->frameCount));
}

HRESULT FormatService::CreateMemoryBufferView(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer, i32 firstFrame,
                                              i32 frameCount, IQRW_MemoryBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateMemoryBufferView"));
    // A view is cut in whole frames of its buffer, so a type with another frame size would put its
    // start and length at the wrong bytes.
    if (AsHostBuffer(buffer)->FrameBytes() != BytesPerFrame(*type)) {
        m_ledger.Complain("a view has another frame size than its buffer");
        return E_INVALIDARG;
    }
    return AsHostBuffer(buffer)->CreateView(firstFrame, frameCount, out);
}

} // namespace StandIn
