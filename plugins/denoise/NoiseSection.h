// The noise sample: the longest quiet stretch of a content that is not mostly digital silence.
#pragma once

#include "qrw/Types.h"

#include <span>

struct NoiseSection {
    i32 sampleRate = 0;
    u32 channelMask = 0;
    i64 noiseStart = 0;
    /// Whole engine blocks; 0 when there is no section.
    i64 noiseLength = 0;

    bool operator==(const NoiseSection&) const = default;
};

/// Is shown a content from its first frame on, in pieces of any length.
class CNoiseSectionFinder {
public:
    CNoiseSectionFinder(i32 sampleRate, u32 channelMask, double quietPercent);

    void Scan(std::span<const float> interleaved);
    /// What the frames so far offer; the earliest of equally long stretches.
    NoiseSection Section() const;

private:
    struct QuietRun {
        i64 start = 0;
        i64 length = 0;
        i64 zeroFrames = 0;

        bool Beats(const QuietRun& best) const { return length > best.length && zeroFrames < 4 * length / 5; }
    };

    const i32 m_sampleRate;
    const u32 m_channelMask;
    const float m_quietLevel;
    QuietRun m_run; // Ends at the next frame to scan, so it is empty after a loud one.
    QuietRun m_best;
};
