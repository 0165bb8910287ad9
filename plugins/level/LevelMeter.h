#pragma once

#include "qrw/MediaType.h"

#include <array>
#include <span>

/// Each is that of the channel in which it is highest.
struct Levels {
    float peak = 0.0f;
    float meanAbs = 0.0f;
    float rms = 0.0f;
};

class LevelMeter {
public:
    explicit LevelMeter(u32 channels) : m_channels(channels) {}

    void Add(std::span<const float> interleaved);
    /// No frames measure as silence.
    Levels Finish(i64 frames) const;

private:
    // Float sums would stop growing within an hour of audio.
    struct Sums {
        double magnitudes = 0.0;
        double squares = 0.0;

        void Add(double sample);
    };

    const u32 m_channels;
    float m_peak = 0.0f;
    std::array<Sums, QRW_MAX_CHANNELS> m_sums;
};
