#pragma once

#include "base/GrowableArray.h"

#include <optional>
#include <span>

struct CompressorSettings {
    u32 sampleRate;
    i32 channelCount;
    i32 windowFrames;   ///< The length of the sliding RMS; anything below 1 counts as 1.
    double thresholdDb; ///< Stands for the level 10^(dB / 10).
    double ratio;       ///< 1 limits hard, and larger ratios are gentler.
    double attackMs;    ///< The time in which the envelope may rise by a factor of 1000.
    double releaseMs;   ///< The time in which it may fall by as much.
};

/// A feed-forward RMS compressor with linked channels. Above the threshold the gain is
/// (threshold / envelope)^(1 / ratio), taken from the loudest channel.
class CAudioCompressorProtoType2 {
public:
    /// Keeps the running state if the settings are, to within 1e-6, those in use and force is not set; otherwise starts
    /// afresh. S_OK or E_OUTOFMEMORY.
    HRESULT Setup(CompressorSettings settings, bool force);

    /// Forgets the audio heard so far.
    void Reset();

    /// Leaves the engine as if it had never been set up.
    void FreeBuffers();

    /// Compresses interleaved frames in place. A sudden rise starts up to 49 frames early, but never before the block,
    /// so the result depends on where blocks begin. S_OK or E_OUTOFMEMORY.
    HRESULT Process(std::span<float> frames);

private:
    struct Channel {
        double* squares; ///< A ring of the window's squared samples.
        u32 position;
        double sum;
        double envelope;

        float UpdateRms(float sample, u32 windowFrames);
    };

    void FollowEnvelope(Channel& channel, const float* samples, std::span<double> envelope) const;
    void ApplyGain(std::span<const double> envelope, float* frames) const;

    std::optional<CompressorSettings> m_settings;
    double m_threshold = 0.0;
    double m_attackFactor = 0.0;
    double m_releaseFactor = 0.0;
    CGrowableArrayT<Channel> m_channels;
    CGrowableArrayT<double> m_squares;
    CGrowableArrayT<double> m_envelopes; ///< For one block: the loudest so far, then the channel at hand.
};
