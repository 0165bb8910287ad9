/*
 * Tracks the RMS level of each channel, smooths it into an envelope and scales whole frames by a
 * gain taken from the loudest envelope. Process sends each channel through FollowEnvelope, merges
 * the results by maximum and only then lets ApplyGain change the audio. Setup allocates the rings
 * and ends in Reset, which points the channels into them. Without channels Process returns S_OK
 * and touches nothing. Rings, sums and envelopes carry over from block to block.
 */
#include "dsp/Compressor.h"

#include "dsp/PowerCurve.h"

#include <algorithm>
#include <cmath>

namespace {

// Both the level below which a falling envelope does not go and the ratio that attack and release
// times are measured by.
constexpr double kFloor = 0.001;
constexpr std::size_t kLookBackFrames = 49;

bool IsNearlyEqual(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

bool IsNearlyEqual(const CompressorSettings& a, const CompressorSettings& b)
{
    // A NaN setting is not even equal to itself, so it always leads to a fresh start.
    return a.sampleRate == b.sampleRate && a.channelCount == b.channelCount && a.windowFrames == b.windowFrames &&
           IsNearlyEqual(a.thresholdDb, b.thresholdDb) && IsNearlyEqual(a.ratio, b.ratio) &&
           IsNearlyEqual(a.attackMs, b.attackMs) && IsNearlyEqual(a.releaseMs, b.releaseMs);
}

/// Raises the envelope before its last value so that it climbs to `level` at the attack rate. Where there is not time
/// enough, it climbs from its first value as far as it gets, and the answer is true.
bool LookBack(std::span<double> envelope, double level, double attack, double inverseAttack)
{
    // The span needs at least two values, or the index below wraps round. With attack 2 and level
    // 4, {1, 1, 1, x} becomes {1, 1, 2, 4}. With level 16 it becomes {1, 2, 4, 8}, and the answer
    // is true.
    envelope.back() = level;
    double needed = level * inverseAttack;
    for (std::size_t i = envelope.size() - 2; i > 0; --i, needed *= inverseAttack) {
        if (needed <= envelope[i])
            return false;
        envelope[i] = needed;
    }
    if (needed <= envelope[0])
        return false;
    for (std::size_t i = 1; i < envelope.size(); ++i)
        envelope[i] = envelope[i - 1] * attack;
    return true;
}

} // namespace

HRESULT CAudioCompressorProtoType2::Setup(CompressorSettings settings, bool force)
{
    // Clamping comes before the comparison, so window lengths 0 and 1 count as the same setting.
    settings.windowFrames = std::max(settings.windowFrames, 1);
    if (!force && m_settings && IsNearlyEqual(*m_settings, settings))
        return S_OK;

    // This also clears m_settings, so after a failed allocation the next Setup cannot take the
    // early return above.
    FreeBuffers();
    const u32 channelCount = u32(std::max(settings.channelCount, 0));
    QRW_RETURN_IF_FAILED(m_squares.Resize(u64(channelCount) * u32(settings.windowFrames)));
    QRW_RETURN_IF_FAILED(m_channels.Resize(channelCount));

    m_settings = settings;
    m_threshold = std::pow(10.0, settings.thresholdDb * 0.1);
    // At 48000 Hz an attack of 10 ms spans 480 samples, giving a factor of about 1.0145 per
    // sample, whose 480th power is 1000. The release factor is below 1 in the same way.
    m_attackFactor = std::exp(-std::log(kFloor) / (settings.sampleRate * settings.attackMs * 0.001));
    m_releaseFactor = std::exp(std::log(kFloor) / (settings.sampleRate * settings.releaseMs * 0.001));
    Reset();
    return S_OK;
}

void CAudioCompressorProtoType2::Reset()
{
    // The rings must be zero to agree with the zero sums. With a window of 4, channel 2 starts at
    // index 8. The pointers hold only until m_squares is reallocated, which is why Setup calls
    // this last.
    std::ranges::fill(m_squares.Span(), 0.0);
    for (u32 c = 0; c < m_channels.Count(); ++c)
        m_channels[c] = {.squares = &m_squares[c * u32(m_settings->windowFrames)]};
}

void CAudioCompressorProtoType2::FreeBuffers()
{
    m_settings.reset();
    m_channels.Free();
    m_squares.Free();
    m_envelopes.Free();
}

HRESULT CAudioCompressorProtoType2::Process(std::span<float> frames)
{
    const u32 channelCount = m_channels.Count();
    if (channelCount == 0 || frames.size() < channelCount)
        return S_OK;
    const std::size_t frameCount = frames.size() / channelCount;
    // Reserving precedes any change to the channels, so a failure leaves audio and state as they
    // were.
    QRW_RETURN_IF_FAILED(m_envelopes.Reserve(2 * u64(frameCount)));

    // A fresh engine hears its first window twice, so that the level does not start from silence.
    if (m_channels[0].envelope == 0.0) {
        const u32 windowFrames = u32(m_settings->windowFrames);
        for (std::size_t i = 0; i < std::min<std::size_t>(windowFrames, frameCount) * channelCount; ++i)
            m_channels[i % channelCount].UpdateRms(frames[i], windowFrames);
    }

    const std::span<double> loudest = m_envelopes.Span().first(frameCount);
    const std::span<double> envelope = m_envelopes.Span().subspan(frameCount, frameCount);
    FollowEnvelope(m_channels[0], frames.data(), loudest);
    for (u32 c = 1; c < channelCount; ++c) {
        FollowEnvelope(m_channels[c], &frames[c], envelope);
        for (std::size_t i = 0; i < frameCount; ++i)
            loudest[i] = std::max(loudest[i], envelope[i]);
    }
    ApplyGain(loudest, frames.data());
    return S_OK;
}

inline float CAudioCompressorProtoType2::Channel::UpdateRms(float sample, u32 windowFrames)
{
    const double square = double(sample) * sample;
    // The new square replaces the oldest one in ring and sum. With a window of 4, a sum of 4 and
    // an oldest square of 1, a sample of 3 gives 9 + (4 - 1) = 12, a mean of 3.
    sum = square + (sum - std::exchange(squares[position], square));
    if (++position == windowFrames)
        position = 0;
    // Rounding in the running sum can take it slightly below zero, where the square root would be
    // NaN.
    return float(std::sqrt(std::max(sum / windowFrames, 0.0)));
}

void CAudioCompressorProtoType2::FollowEnvelope(Channel& channel, const float* samples,
                                                std::span<double> envelope) const
{
    const std::size_t stride = m_channels.Count();
    const u32 windowFrames = u32(m_settings->windowFrames);
    const double attack = m_attackFactor;
    const double inverseAttack = 1.0 / attack;
    const double release = m_releaseFactor;

    Channel state = channel; // A copy can stay in registers.
    bool climbing = false;   // The whole reach of the look-back rises at exactly the attack rate.
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const float level = state.UpdateRms(samples[i * stride], windowFrames);
        const double highest = attack * state.envelope;
        const float lowest = std::max(float(release * state.envelope), float(kFloor));

        if (level < lowest) {
            state.envelope = lowest;
            climbing = false;
        } else if (level < float(highest) || i < 2) {
            // The level is within both limits, or the block has only just begun. The first two
            // frames take a rise at once, because LookBack needs a starting value and reach would
            // be 0 or wrap round.
            state.envelope = level;
            climbing = false;
        } else if (climbing && level > highest * (1.0 + 1e-12)) {
            // Still out of reach by more than the look-back's roundings add up to: it would write the same climb again.
            state.envelope = highest;
        } else {
            // At i = 60 the span covers frames 11 to 60; at i = 2 it covers frames 1 and 2.
            const std::size_t reach = std::min(i - 1, kLookBackFrames);
            climbing = LookBack(envelope.subspan(i - reach, reach + 1), level, attack, inverseAttack);
            // Read back, since LookBack may have ended below the level.
            state.envelope = envelope[i];
        }
        envelope[i] = state.envelope;
    }
    channel = state;
}

void CAudioCompressorProtoType2::ApplyGain(std::span<const double> envelope, float* frames) const
{
    const std::size_t channelCount = m_channels.Count();
    PowerCurve curve(1.0 / m_settings->ratio);
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const float level = float(envelope[i]);
        if (level <= m_threshold)
            continue;
        // With a threshold of 0.01, an envelope of 0.04 and a ratio of 2, the gain is the square
        // root of 0.25, or 0.5.
        const float gain = curve(m_threshold / level);
        for (float& sample : std::span(frames + i * channelCount, channelCount))
            sample *= gain;
    }
}
