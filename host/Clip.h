#pragma once

#include "host/MediaTypes.h"
#include "qrw/Results.h"

#include <algorithm>
#include <span>
#include <vector>

namespace StandIn {

/// A stretch of float audio that can be read anywhere.
class Clip {
public:
    virtual ~Clip() = default;

    /// Its frame count is the clip's length.
    virtual QRW_AUDIOMEDIATYPE Type() const = 0;
    /// Whole interleaved frames, all inside the clip. A source calls it from one thread at a time.
    virtual HRESULT Read(i64 firstFrame, std::span<float> samples) = 0;
};

struct MemoryClip final : Clip {
    MemoryClip(std::vector<float> interleaved = {}, u32 mask = QRW_CHANNELS_MONO, i32 rate = 48000)
        : samples(std::move(interleaved)), channelMask(mask), sampleRate(rate)
    {
    }

    int Channels() const { return ChannelCount(channelMask); }
    i64 Frames() const { return samples.empty() ? 0 : i64(samples.size()) / Channels(); }
    float& At(i64 frame, int channel = 0) { return samples.at(std::size_t(frame * Channels() + channel)); }
    float At(i64 frame, int channel = 0) const { return samples.at(std::size_t(frame * Channels() + channel)); }

    QRW_AUDIOMEDIATYPE Type() const override { return FloatType(channelMask, sampleRate, Frames()); }

    HRESULT Read(i64 firstFrame, std::span<float> out) override
    {
        std::copy_n(samples.begin() + std::ptrdiff_t(firstFrame * Channels()), out.size(), out.begin());
        return S_OK;
    }

    std::vector<float> samples;
    u32 channelMask;
    i32 sampleRate;
};

} // namespace StandIn
