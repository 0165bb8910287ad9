// Channel masks, and the calls through which the processing code asks the host about types and buffers.
#pragma once

#include "qrw/ProcessRequest.h"

#include <bit>

namespace QRWApiLib {

constexpr u32 CountChannels(u32 channelMask)
{
    return u32(std::popcount(channelMask & ~QRW_CHANNELS_FLAG));
}

constexpr u32 ChannelBitFromIndex(u32 index)
{
    return index < QRW_MAX_CHANNELS ? 1u << index : 0;
}

/// 0 for a code that is no audio format.
constexpr u32 GetBytesPerSample(u32 format)
{
    return format == QRW_FORMAT_INT16 ? 2 : format == QRW_FORMAT_FLOAT32 ? 4 : 0;
}

/// Lists the speaker bits of a mask in channel order. With no room given it only counts them.
HRESULT EnumerateChannelBits(u32 channelMask, u32* bits, i32 capacity, i32* count);

/// The record with which a negotiation answers: float samples of a whole content.
QRW_AUDIOMEDIATYPE MakeFloatMediaType(i32 sampleRate, u32 channelMask, i64 frameCount);

/// `type` for other frames, as a filter asks its source for them on its own behalf.
QRW_AUDIOMEDIATYPE MakeReadType(QRW_AUDIOMEDIATYPE type, i64 startFrame, i64 frameCount);

/// Without a service no two types are known to be the same.
bool IsSameMediaType(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, u8 flag);

/// Whether the host's service finds the type usable, and the buffer, if there is one, able to hold it. Before start-up
/// has given the module a service, and after shut-down has let it go, nothing is.
bool ServiceAccepts(const QRW_AUDIOMEDIATYPE& type, IQRW_MemoryBuffer* buffer);

/// Whether the buffer has room for every sample that `type` claims. Only the host knows a buffer's size in bytes, so a
/// record from outside is believed only after its service has judged it against the buffer that it describes.
bool BufferHolds(IQRW_MemoryBuffer* buffer, const QRW_AUDIOMEDIATYPE& type);

/// The same as a result: QRW_E_FORMAT_MISMATCH for a record that the buffer cannot hold, and E_UNEXPECTED while there
/// is no service to judge it.
HRESULT CheckBufferHolds(IQRW_MemoryBuffer* buffer, const QRW_AUDIOMEDIATYPE& type);

/// Any of the four outputs may be null.
HRESULT DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* bytesPerFrame, u32* second, u32* third, u32* fourth);

/// The host may make the buffer smaller than asked: its frame capacity tells.
HRESULT CreateAudioBuffer(u32 format, u32 channelMask, i32 frames, IQRW_MemoryBuffer** out);
/// The same, but a buffer with room for fewer frames than asked is refused with E_OUTOFMEMORY.
HRESULT CreateFullAudioBuffer(u32 format, u32 channelMask, i32 frames, IQRW_MemoryBuffer** out);

/// Buffers over the caller's memory.
HRESULT CreateMemoryBufferOnData(const QRW_AUDIOMEDIATYPE* type, void* data, u32 byteSize, u32 p3, u32 p4, u32 flags,
                                 IQRW_MemoryBuffer** out);
HRESULT CreateAudioBufferOnData(u32 format, u32 channelMask, i32 frames, void* data, u32 byteSize, u32 flags,
                                IQRW_MemoryBuffer** out);

/// Gives a buffer the associated object of the request that it was made for.
HRESULT TransferObject(IQRW_MemoryBuffer* target, IQRW_ProcessRequest* source);

/// A new buffer for `type` that carries the request's associated object. One that the host made too small for `type` is
/// refused with E_OUTOFMEMORY.
HRESULT CreateBufferFor(IQRW_ProcessRequest& request, const QRW_AUDIOMEDIATYPE& type, IQRW_MemoryBuffer** out);

/// Has an associated object fill in an entry's range; with none given, a new one of the host's does.
HRESULT ApplyWithHostDefault(IQRW_AssociatedObject* object, QRW_RANGE* destination, const QRW_RANGE* range);

/// The same with the buffer's associated object, or else the request's.
HRESULT ApplyFromSources(IQRW_ProcessRequest* request, IQRW_MemoryBuffer* buffer, QRW_RANGE* destination,
                         const QRW_RANGE* range);

} // namespace QRWApiLib
