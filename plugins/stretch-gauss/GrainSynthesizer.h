#pragma once

#include "base/GrowableArray.h"

struct GrainShape {
    double ratio; ///< Source frames for each frame of output.
    i32 windowMs;
    i32 hopMs; ///< At most one and a half windows, so that some grain is always sounding.
};

/// Every hop a grain starts, and plays the source from the place that the ratio gives, under a Gaussian window. A frame
/// of output is the weighted mean of the grains that sound in it.
///
/// All that there is to know about a grain follows from its number, so the only state is the time.
class GrainSynthesizer {
public:
    /// The first frame of output stands for `sourceFrame`. QRW_E_FORMAT_MISMATCH for a rate at which a hop has no
    /// frames.
    HRESULT Setup(const GrainShape& shape, i32 sampleRate, u32 channels, i64 sourceFrame);

    /// A grain's length, in frames.
    i64 WindowFrames() const { return m_window.Count(); }

    /// No source frame before this one will be played again. It may be negative.
    i64 FirstNeededFrame() const;
    /// The source frame after the last that the next `frames` of output play.
    i64 EndOfNeededFrames(i64 frames) const;

    /// `input` starts at source frame `inputStart`, and holds all that is needed. Both are interleaved.
    void SynthesizeGrains(std::span<const float> input, i64 inputStart, float gain, std::span<float> output);

private:
    i64 OldestGrain() const;
    i64 NewestGrain(i64 time) const { return time / m_hopFrames; }
    i64 Age(i64 grain, i64 time) const { return time - grain * m_hopFrames; }
    /// The source frame that a grain plays at some age.
    i64 SourceFrame(i64 grain, i64 age) const
    {
        return m_sourceBase + i64(double(grain * m_hopFrames) * m_ratio) + age;
    }

    /// Renders frames up to the next start or end of a grain, and answers how many.
    template <u32 FixedChannels>
    std::size_t SynthesizeSegment(std::span<const float> input, i64 inputStart, float gain, std::span<float> output);

    CGrowableArrayT<float> m_window;
    double m_ratio = 1.0;
    i64 m_hopFrames = 1;
    /// The most grains that sound at once. Each takes the slot of the one that last ended.
    i64 m_slotCount = 1;
    u32 m_channels = 0;
    i64 m_sourceBase = 0; ///< Where grain 0 starts in the source.
    i64 m_time = 0;       ///< Frames of output since grain 0 started.
};
