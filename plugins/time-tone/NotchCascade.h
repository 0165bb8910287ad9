#pragma once

#include "dsp/Biquad.h"

#include <cstddef>
#include <vector>

/// What a cascade computes its notch in, if it makes one.
enum class NotchPrecision { None, Floats, Doubles };

/// Identical notch sections in series on every channel, and the crossfade from their output back to their input.
class NotchCascade {
public:
    struct Settings {
        i32 stageCount;
        i32 durationMs;
        i32 crossfadeMs;
        i32 frequencyHz;
        float q;

        /// How these settings make a working notch at this rate, if they do. It takes a search of the response, of a
        /// millisecond or a few: worked out once for a rate.
        NotchPrecision PrecisionAt(i32 sampleRate) const;
        /// Whether the notch or its crossfade reaches this frame of a content or one after it.
        bool Reaches(i64 frame, i32 sampleRate) const;
    };

    /// The settings make a working notch at this rate in this precision, which is not None.
    NotchCascade(const Settings& settings, NotchPrecision precision, u32 channels, i32 sampleRate);

    bool Serves(u32 channels, i32 sampleRate) const { return channels == m_channels && sampleRate == m_sampleRate; }

    /// How far the input comes out behind the notched signal that it is mixed with.
    i64 DelayFrames() const { return 2 * m_settings.stageCount; }

    /// Works in place on interleaved frames in the sample format `format`. The crossfade takes the first of them for
    /// `firstFrame` of the content; past its end only the delay is left. When memory is short it raises, and leaves
    /// the cascade as it was.
    void ProcessBlock(std::span<std::byte> data, u32 format, u32 bytesPerSample, i64 firstFrame);

private:
    void Notch(std::span<float> samples);
    void MixInDry(std::span<float> samples, std::span<const float> dry, i64 firstFrame) const;

    Settings m_settings;
    u32 m_channels;
    i32 m_sampleRate;
    // Stage by stage, with the channels of a stage side by side. Only one of the two is filled.
    std::vector<CIIRUnitBase> m_sections;
    std::vector<PreciseBiquad> m_preciseSections;
    std::vector<float> m_dry;     // The delayed input; between blocks, DelayFrames of it.
    std::vector<float> m_scratch; // The block in work.
};
