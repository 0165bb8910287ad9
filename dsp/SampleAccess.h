// One sample of a buffer as a float, whatever the buffer's format. Every format but float counts as 16-bit integers.
#pragma once

#include "qrw/MediaType.h"

#include <cmath>
#include <cstring>

inline float ReadSampleAsFloat(u32 format, const void* buffer, std::size_t byteOffset)
{
    const auto read = [&](auto sample) {
        std::memcpy(&sample, static_cast<const u8*>(buffer) + byteOffset, sizeof sample);
        return sample;
    };
    return format == QRW_FORMAT_FLOAT32 ? read(float()) : float(read(i16())) / 32768.0f;
}

/// An integer sample is rounded down, not to the nearest, and limited; a value that is no number becomes -32768.
inline void WriteSampleFromFloat(u32 format, void* buffer, std::size_t byteOffset, float value)
{
    const auto write = [&](auto sample) { std::memcpy(static_cast<u8*>(buffer) + byteOffset, &sample, sizeof sample); };
    if (format == QRW_FORMAT_FLOAT32)
        return write(value);
    const float scaled = std::floor(value * 32768.0f);
    write(i16(!(scaled > -32768.0f) ? -32768.0f : scaled < 32767.0f ? scaled : 32767.0f));
}
