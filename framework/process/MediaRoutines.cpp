/*
 * Builds audio type records, has the host's format service judge or describe them, and makes
 * buffers to match. The creation calls for a format and mask first fill a record through one
 * shared check, then pass it to the host. Where the full frame count matters, the new buffer goes
 * back to the service to be measured against that same record before the caller gets it. The last
 * functions carry a request's associated object over to a buffer, or pick the object that fills in
 * a range. No state is kept here between calls.
 */
#include "framework/process/MediaRoutines.h"

#include "framework/object/ModuleGlobals.h"
#include "platform/InterfacePtr.h"

namespace QRWApiLib {

namespace {

// `out` is only tested here, so that a null one is refused before anything is created; the callers
// fill it. The format is compared by family alone, and `type` is written only on success.
HRESULT MakeBufferType(u32 format, u32 channelMask, i32 frames, IQRW_MemoryBuffer** out, QRW_AUDIOMEDIATYPE* type)
{
    if (!out)
        return E_POINTER;
    if ((format & QRW_FORMAT_FAMILY_MASK) != QRW_FORMAT_AUDIO)
        return E_INVALIDARG;
    *type = {.size = sizeof(QRW_AUDIOMEDIATYPE), .format = format, .frameCount = frames, .channelMask = channelMask};
    return S_OK;
}

/// The kernels write every frame that they were asked for, so a buffer that the host made smaller than `type` is no
/// buffer for them, as one with no memory behind it would be.
HRESULT CreateRoomFor(const QRW_AUDIOMEDIATYPE& type, IQRW_MemoryBuffer** out)
{
    // Held locally until it has passed the check: a buffer that is refused is released on return,
    // and `*out` is left as it was.
    CQRWCPP_InterfacePtr<IQRW_MemoryBuffer> buffer;
    QRW_RETURN_IF_FAILED(CreateMemoryBuffer(&type, buffer.Put()));
    if (!BufferHolds(buffer.Get(), type))
        return E_OUTOFMEMORY;
    *out = buffer.Detach();
    return S_OK;
}

} // namespace

HRESULT EnumerateChannelBits(u32 channelMask, u32* bits, i32 capacity, i32* count)
{
    if (capacity < 0)
        return E_INVALIDARG;
    if (!count)
        return E_POINTER;
    *count = 0;
    // The index runs upwards, so the bits come out lowest first: mask 3 gives 1, then 2, and a
    // count of 2. Bits from QRW_MAX_CHANNELS upwards are ignored.
    for (u32 index = 0; index < QRW_MAX_CHANNELS; ++index) {
        const u32 bit = ChannelBitFromIndex(index);
        if (!(channelMask & bit))
            continue;
        if (bits && capacity != 0) {
            // Tested before the write, so the array is never overrun. With mask 3 and a capacity
            // of 1, the first bit is stored, the call fails at the second, and `count` stays at 1.
            if (*count == capacity)
                return E_INVALIDARG;
            bits[*count] = bit;
        }
        ++*count;
    }
    return S_OK;
}

QRW_AUDIOMEDIATYPE MakeFloatMediaType(i32 sampleRate, u32 channelMask, i64 frameCount)
{
    return {.size = sizeof(QRW_AUDIOMEDIATYPE),
            .format = QRW_FORMAT_FLOAT32,
            .hostWords = {0, -1, 0x7FFFFFFF},
            .flags = QRW_MEDIAFLAGS_FIXED,
            .sampleRate = sampleRate,
            .frameCount = frameCount,
            .channelMask = channelMask};
}

QRW_AUDIOMEDIATYPE MakeReadType(QRW_AUDIOMEDIATYPE type, i64 startFrame, i64 frameCount)
{
    // `type` is a copy, so the caller's record keeps its own range and frames; the format, rate
    // and mask carry over unchanged.
    type.range = QRW_RANGE_ALL;
    type.startFrame = startFrame;
    type.frameCount = frameCount;
    return type;
}

bool IsSameMediaType(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, u8 flag)
{
    IQRW_AudioFormatService* service = GetAudioFormatService();
    return service && service->CompareMediaTypes(a, b, flag) != FALSE;
}

bool ServiceAccepts(const QRW_AUDIOMEDIATYPE& type, IQRW_MemoryBuffer* buffer)
{
    IQRW_AudioFormatService* service = GetAudioFormatService();
    return service && service->CheckMediaType(&type, buffer) != FALSE;
}

bool BufferHolds(IQRW_MemoryBuffer* buffer, const QRW_AUDIOMEDIATYPE& type)
{
    // The null test has to come first: without a buffer the service would judge the type alone,
    // and could accept it.
    return buffer && ServiceAccepts(type, buffer);
}

HRESULT CheckBufferHolds(IQRW_MemoryBuffer* buffer, const QRW_AUDIOMEDIATYPE& type)
{
    // BufferHolds answers false for a missing service as well as for a mismatch, so the two are
    // told apart here.
    if (!GetAudioFormatService())
        return E_UNEXPECTED;
    return BufferHolds(buffer, type) ? S_OK : QRW_E_FORMAT_MISMATCH;
}

HRESULT DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* bytesPerFrame, u32* second, u32* third, u32* fourth)
{
    if (!type)
        return E_POINTER;
    // Gathered locally, so the service always gets four valid pointers, and the caller's outputs
    // stay untouched if it fails.
    u32 values[4] = {};
    QRW_RETURN_IF_FAILED(
        GetAudioFormatService()->DescribeMediaType(type, &values[0], &values[1], &values[2], &values[3]));
    const u32* value = values;
    for (u32* out : {bytesPerFrame, second, third, fourth}) {
        if (out)
            *out = *value;
        // Advances past a null output too, which keeps each later one paired with its own value.
        ++value;
    }
    return S_OK;
}

HRESULT CreateAudioBuffer(u32 format, u32 channelMask, i32 frames, IQRW_MemoryBuffer** out)
{
    QRW_AUDIOMEDIATYPE type;
    QRW_RETURN_IF_FAILED(MakeBufferType(format, channelMask, frames, out, &type));
    return CreateMemoryBuffer(&type, out);
}

HRESULT CreateFullAudioBuffer(u32 format, u32 channelMask, i32 frames, IQRW_MemoryBuffer** out)
{
    QRW_AUDIOMEDIATYPE type;
    QRW_RETURN_IF_FAILED(MakeBufferType(format, channelMask, frames, out, &type));
    return CreateRoomFor(type, out);
}

HRESULT CreateMemoryBufferOnData(const QRW_AUDIOMEDIATYPE* type, void* data, u32 byteSize, u32 p3, u32 p4, u32 flags,
                                 IQRW_MemoryBuffer** out)
{
    u32 bytesPerFrame = 0, second = 0, third = 0;
    QRW_RETURN_IF_FAILED(DescribeMediaType(type, &bytesPerFrame, &second, &third, nullptr));
    QRW_RETURN_IF_FAILED(Made(
        GetHost()->CreateMemoryBufferOnData(bytesPerFrame, second, third, data, byteSize, p3, p4, flags, out), *out));
    return S_OK;
}

HRESULT CreateAudioBufferOnData(u32 format, u32 channelMask, i32 frames, void* data, u32 byteSize, u32 flags,
                                IQRW_MemoryBuffer** out)
{
    QRW_AUDIOMEDIATYPE type;
    QRW_RETURN_IF_FAILED(MakeBufferType(format, channelMask, frames, out, &type));
    return CreateMemoryBufferOnData(&type, data, byteSize, 0, 0, flags, out);
}

HRESULT TransferObject(IQRW_MemoryBuffer* target, IQRW_ProcessRequest* source)
{
    if (!target || !source)
        return E_POINTER;
    CQRWCPP_InterfacePtr<IQRW_AssociatedObject> object;
    QRW_RETURN_IF_FAILED(source->GetAssociatedObject(object.Put()));
    // A request without an object passes null on, which is not treated as an error here.
    QRW_RETURN_IF_FAILED(target->SetAssociatedObject(object.Get()));
    return S_OK;
}

HRESULT CreateBufferFor(IQRW_ProcessRequest& request, const QRW_AUDIOMEDIATYPE& type, IQRW_MemoryBuffer** out)
{
    CQRWCPP_InterfacePtr<IQRW_MemoryBuffer> buffer;
    QRW_RETURN_IF_FAILED(CreateRoomFor(type, buffer.Put()));
    // `*out` is set only after this succeeds, so no caller receives a buffer that lacks the
    // request's object.
    QRW_RETURN_IF_FAILED(TransferObject(buffer.Get(), &request));
    *out = buffer.Detach();
    return S_OK;
}

HRESULT ApplyWithHostDefault(IQRW_AssociatedObject* object, QRW_RANGE* destination, const QRW_RANGE* range)
{
    if (!destination || !range)
        return E_POINTER;
    // Declared outside the branch because `object` may point to it until FillEntry has returned.
    CQRWCPP_InterfacePtr<IQRW_AssociatedObject> hostDefault;
    if (!object) {
        QRW_RETURN_IF_FAILED(Made(GetHost()->CreateAssociatedObject(hostDefault.Put()), hostDefault));
        object = hostDefault.Get();
    }
    QRW_RETURN_IF_FAILED(object->FillEntry(destination, range, 0, 0));
    return S_OK;
}

HRESULT ApplyFromSources(IQRW_ProcessRequest* request, IQRW_MemoryBuffer* buffer, QRW_RANGE* destination,
                         const QRW_RANGE* range)
{
    if (!destination || !range)
        return E_POINTER;
    CQRWCPP_InterfacePtr<IQRW_AssociatedObject> object;
    if (buffer)
        QRW_RETURN_IF_FAILED(buffer->GetAssociatedObject(object.Put()));
    // The request is asked only when the buffer is absent or has no object. A buffer whose query
    // fails ends the call instead of falling back.
    if (!object && request)
        QRW_RETURN_IF_FAILED(request->GetAssociatedObject(object.Put()));
    return ApplyWithHostDefault(object.Get(), destination, range);
}

} // namespace QRWApiLib
