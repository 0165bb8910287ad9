/*
 * Mixes overlapping grains into output by a weighted mean. After Setup, FirstNeededFrame and
 * EndOfNeededFrames turn the current time into the stretch of source that must be at hand, and
 * SynthesizeGrains plays from it. It works in segments during which no grain starts or ends, so
 * that a segment is one AddGrain per sounding grain followed by DivideByWeights. The time moves on
 * after each segment, and with it the set of grains.
 */
#include "plugins/stretch-gauss/GrainSynthesizer.h"

#include <algorithm>
#include <cmath>

namespace {

/// Short enough for the sums to stay in the nearest cache while grain after grain is added.
constexpr i64 kMaxSegmentFrames = 512;

void FillGaussian(std::span<float> window)
{
    const float step = float(1.0 / double(window.size()));
    for (std::size_t i = 0; i < window.size(); ++i) {
        // Runs from -6.5 to just below 6.5. At the edge the weight is exp(-10.5625), about
        // 0.000026: small but not zero, so DivideByWeights can divide by it even where a single
        // grain sounds.
        const double x = float(double(i) * 13.0 * step - 6.5);
        window[i] = float(std::exp(-(x * x) * 0.25));
    }
}

inline void AddGrain(const float* __restrict samples, const float* __restrict window, std::size_t frames,
                     std::size_t channels, float* __restrict sums, float* __restrict weights)
{
    for (std::size_t i = 0; i < frames; ++i) {
        weights[i] += window[i];
        for (std::size_t c = 0; c < channels; ++c)
            sums[i * channels + c] = float(sums[i * channels + c] + double(samples[i * channels + c]) * window[i]);
    }
}

inline void DivideByWeights(const float* __restrict weights, float gain, std::size_t frames, std::size_t channels,
                            float* __restrict sums)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const float inverse = 1.0f / weights[i];
        for (std::size_t c = 0; c < channels; ++c)
            sums[i * channels + c] = float(double(sums[i * channels + c]) * gain * inverse);
    }
}

} // namespace

HRESULT GrainSynthesizer::Setup(const GrainShape& shape, i32 sampleRate, u32 channels, i64 sourceFrame)
{
    // At 48000 Hz a window of 600 ms makes 44150 frames, about 1.53 times the nominal 28800. A hop
    // of 200 ms makes 9600, and the slot count below rounds 4.6 up to 5.
    const i64 windowFrames = i64(double(sampleRate) * shape.windowMs * 6.5 / 4.24 * 0.001);
    m_hopFrames = i64(double(shape.hopMs) * sampleRate * 0.001);
    // A window shorter than the hop would leave frames with no grain, and so with a weight of 0.
    if (m_hopFrames < 1 || windowFrames < m_hopFrames)
        return QRW_E_FORMAT_MISMATCH;
    QRW_RETURN_IF_FAILED(m_window.Resize(u64(windowFrames)));
    FillGaussian(m_window.Span());

    m_ratio = shape.ratio;
    m_slotCount = (windowFrames + m_hopFrames - 1) / m_hopFrames;
    m_channels = channels;
    // The output begins at the peak of grain 0.
    m_time = windowFrames / 2;
    // With this base, a grain that started at the first frame of output would begin at
    // `sourceFrame`.
    m_sourceBase = sourceFrame - i64(double(windowFrames) * m_ratio * 0.5);
    return S_OK;
}

i64 GrainSynthesizer::OldestGrain() const
{
    // A grain exactly one window old has ended, hence the 1: with a window of 1000 and a hop of
    // 300, at time 1300 grain 1 is over and the answer is 2.
    return m_time < WindowFrames() ? 0 : NewestGrain(m_time - WindowFrames()) + 1;
}

i64 GrainSynthesizer::FirstNeededFrame() const
{
    // The next grain counts too: at a ratio below 1 it can start in the source before the frames
    // that the sounding grains have reached.
    const i64 next = NewestGrain(m_time) + 1;
    i64 first = SourceFrame(next, 0);
    for (i64 grain = OldestGrain(); grain < next; ++grain)
        first = std::min(first, SourceFrame(grain, Age(grain, m_time)));
    return first;
}

i64 GrainSynthesizer::EndOfNeededFrames(i64 frames) const
{
    const i64 endTime = m_time + frames;
    const i64 newest = NewestGrain(endTime - 1);
    i64 end = m_sourceBase;
    for (i64 grain = OldestGrain(); grain <= newest; ++grain)
        end = std::max(end, SourceFrame(grain, std::min(Age(grain, endTime), WindowFrames())));
    return end;
}

template <u32 FixedChannels>
std::size_t GrainSynthesizer::SynthesizeSegment(std::span<const float> input, i64 inputStart, float gain,
                                                std::span<float> output)
{
    const std::size_t channels = FixedChannels ? FixedChannels : m_channels;
    const i64 oldest = OldestGrain();
    const i64 newest = NewestGrain(m_time);
    // Stops at the first of four limits. With a window of 1000 and a hop of 300, at time 1250
    // grain 1 has 50 frames left and grain 5 is 250 away, so a segment has at most 50.
    const auto frames =
        std::size_t(std::min({i64(output.size() / channels), kMaxSegmentFrames, WindowFrames() - Age(oldest, m_time),
                              m_hopFrames - Age(newest, m_time)}));
    float weights[kMaxSegmentFrames];
    std::fill_n(weights, frames, 0.0f);
    std::fill_n(output.begin(), frames * channels, 0.0f);

    // The sums are rounded as they grow, so the order counts: it is that of the slots, not that of age.
    const i64 inFirstSlot = newest - newest % m_slotCount;
    for (i64 slot = 0; slot < m_slotCount; ++slot) {
        // With 4 slots and a newest grain of 6 the order is 4, 5, 6, 3. Early on, slots not yet
        // used give negative numbers, which the test below skips.
        const i64 grain = inFirstSlot + slot - (inFirstSlot + slot > newest ? m_slotCount : 0);
        if (grain < oldest)
            continue;
        const i64 age = Age(grain, m_time);
        AddGrain(&input[std::size_t(SourceFrame(grain, age) - inputStart) * channels], &m_window[std::size_t(age)],
                 frames, channels, output.data(), weights);
    }
    DivideByWeights(weights, gain, frames, channels, output.data());
    return frames;
}

void GrainSynthesizer::SynthesizeGrains(std::span<const float> input, i64 inputStart, float gain,
                                        std::span<float> output)
{
    // With the channel count known, the compiler works on several frames at a time.
    const auto synthesize = m_channels == 1   ? &GrainSynthesizer::SynthesizeSegment<1>
                            : m_channels == 2 ? &GrainSynthesizer::SynthesizeSegment<2>
                                              : &GrainSynthesizer::SynthesizeSegment<0>;
    // `output` must hold whole frames, as a remainder smaller than one would never be used up.
    while (!output.empty()) {
        const std::size_t frames = (this->*synthesize)(input, inputStart, gain, output);
        output = output.subspan(frames * m_channels);
        m_time += i64(frames);
    }
}
