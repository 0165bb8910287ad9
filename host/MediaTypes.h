// Building and measuring media types.
#pragma once

#include "qrw/MediaType.h"

#include <bit>

namespace StandIn {

constexpr int ChannelCount(u32 channelMask)
{
    return std::popcount(channelMask & ~QRW_CHANNELS_FLAG);
}

/// 0 for a format that is not known.
constexpr u32 BytesPerFrame(const QRW_AUDIOMEDIATYPE& type)
{
    const u32 bytesPerSample = type.format == QRW_FORMAT_FLOAT32 ? 4 : type.format == QRW_FORMAT_INT16 ? 2 : 0;
    return bytesPerSample * ChannelCount(type.channelMask);
}

constexpr QRW_AUDIOMEDIATYPE FloatType(u32 channelMask, i32 sampleRate, i64 frameCount)
{
    return {.size = sizeof(QRW_AUDIOMEDIATYPE),
            .format = QRW_FORMAT_FLOAT32,
            .hostWords = {0, -1, 0x7FFFFFFF},
            .flags = QRW_MEDIAFLAGS_FIXED,
            .sampleRate = sampleRate,
            .frameCount = frameCount,
            .channelMask = channelMask};
}

/// The same type for another range of frames.
constexpr QRW_AUDIOMEDIATYPE BlockOf(QRW_AUDIOMEDIATYPE type, i64 startFrame, i64 frameCount)
{
    type.startFrame = startFrame;
    type.frameCount = frameCount;
    return type;
}

/// Whether the samples of one can stand for those of the other, whatever their ranges.
constexpr bool SameStream(const QRW_AUDIOMEDIATYPE& a, const QRW_AUDIOMEDIATYPE& b)
{
    return a.format == b.format && a.sampleRate == b.sampleRate && a.channelMask == b.channelMask;
}

} // namespace StandIn
