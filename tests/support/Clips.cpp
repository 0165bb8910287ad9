/*
 * Builds test signals from formulas and measures or compares the results. Generate is the centre:
 * most builders hand it a formula, and it runs a ComputedClip once over a buffer of the right
 * size. Computed returns the same kind of clip unread, so its samples are worked out at each Read.
 * The measures work on the interleaved samples of all channels together, while SameAudio checks
 * the shape first and then sample by sample.
 */
#include "tests/support/Clips.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

class ComputedClip final : public StandIn::Clip {
public:
    ComputedClip(Layout layout, i64 frames, Formula formula)
        : m_type(StandIn::FloatType(layout.channelMask, layout.sampleRate, frames)), m_formula(std::move(formula))
    {
    }

    QRW_AUDIOMEDIATYPE Type() const override { return m_type; }

    // The length of the span sets the number of frames: 8 floats in stereo are 4 frames. It must
    // be a whole number of frames, because the end is tested only between frames, and the layout
    // must have at least one channel or the loop would not advance.
    HRESULT Read(i64 frame, std::span<float> samples) override
    {
        const int channels = StandIn::ChannelCount(m_type.channelMask);
        for (auto sample = samples.begin(); sample != samples.end(); ++frame) {
            for (int channel = 0; channel < channels; ++channel)
                *sample++ = float(m_formula(frame, channel));
        }
        return S_OK;
    }

private:
    const QRW_AUDIOMEDIATYPE m_type;
    const Formula m_formula;
};

Layout LayoutOf(const MemoryClip& clip)
{
    return {clip.channelMask, clip.sampleRate};
}

double MeanOf(const MemoryClip& clip, double (*term)(double))
{
    double sum = 0.0;
    for (const float sample : clip.samples)
        sum += term(sample);
    // An empty clip has mean 0, which avoids dividing by zero.
    return clip.samples.empty() ? 0.0 : sum / double(clip.samples.size());
}

} // namespace

MemoryClip Samples(Layout layout, std::vector<float> interleaved)
{
    return {std::move(interleaved), layout.channelMask, layout.sampleRate};
}

MemoryClip Generate(Layout layout, i64 frames, const Formula& formula)
{
    MemoryClip clip = Constant(layout, frames, 0.0f);
    // The formula is called once per sample, frame by frame and channel by channel within a frame.
    // Noise relies on that order for repeatable output.
    ComputedClip(layout, frames, formula).Read(0, clip.samples);
    return clip;
}

MemoryClip Constant(Layout layout, i64 frames, float value)
{
    return Samples(layout, std::vector(std::size_t(frames) * StandIn::ChannelCount(layout.channelMask), value));
}

MemoryClip Ramp(Layout layout, i64 frames, double step)
{
    const int channels = StandIn::ChannelCount(layout.channelMask);
    // In stereo, frame 3 of channel 1 holds 7 * step. With step 1, a float tells neighbouring
    // values apart only up to 2^24.
    return Generate(layout, frames, [=](i64 frame, int channel) { return double(frame * channels + channel) * step; });
}

MemoryClip Sine(Layout layout, i64 frames, double hertz, double amplitude)
{
    // Radians per frame: 1000 Hz at 48000 Hz gives a cycle of 48 frames.
    const double step = 2.0 * std::numbers::pi * hertz / layout.sampleRate;
    return Generate(layout, frames, [=](i64 frame, int) { return amplitude * std::sin(step * double(frame)); });
}

MemoryClip Noise(Layout layout, i64 frames, double amplitude, u32 seed)
{
    std::mt19937 random(seed);
    // The generator's 32-bit output times 2^-31 lies from 0 to just under 2, so subtracting 1
    // centres it; 0x80000000 gives 0. Its sequence is fixed by the C++ standard, whereas the
    // results of the standard distributions may differ between libraries.
    return Generate(layout, frames, [&](i64, int) { return amplitude * (double(random()) * 0x1p-31 - 1.0); });
}

std::shared_ptr<StandIn::Clip> Computed(Layout layout, i64 frames, Formula formula)
{
    // The clip keeps the formula beyond this call, so whatever it captures by reference must live
    // as long as the clip. Generate has no such need, since it finishes with its formula before
    // returning.
    return std::make_shared<ComputedClip>(layout, frames, std::move(formula));
}

MemoryClip Slice(const MemoryClip& clip, i64 firstFrame, i64 frames)
{
    return Generate(LayoutOf(clip), frames,
                    [&](i64 frame, int channel) { return clip.At(firstFrame + frame, channel); });
}

MemoryClip Channel(const MemoryClip& clip, int channel)
{
    return Generate(kMono.At(clip.sampleRate), clip.Frames(), [&](i64 frame, int) { return clip.At(frame, channel); });
}

MemoryClip Join(MemoryClip first, const MemoryClip& second)
{
    // The result takes its mask and rate from the first clip, so both should share a layout: mono
    // samples appended to a stereo clip would be read in pairs.
    first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
    return first;
}

double Peak(const MemoryClip& clip)
{
    double peak = 0.0;
    for (const float sample : clip.samples) {
        // std::max would keep the old peak when compared with a NaN and so hide it. The sums in
        // Rms and Mean carry a NaN through by themselves.
        if (std::isnan(sample))
            return sample;
        peak = std::max<double>(peak, std::abs(sample));
    }
    return peak;
}

double Rms(const MemoryClip& clip)
{
    return std::sqrt(MeanOf(clip, [](double sample) { return sample * sample; }));
}

double Mean(const MemoryClip& clip)
{
    return MeanOf(clip, [](double sample) { return sample; });
}

testing::AssertionResult SameAudio(const MemoryClip& actual, const MemoryClip& expected, double tolerance)
{
    const auto shape = [](const MemoryClip& clip) {
        return (testing::Message() << clip.Frames() << " frames at " << clip.sampleRate << " Hz with mask 0x"
                                   << std::hex << clip.channelMask)
            .GetString();
    };
    // The same text serves for the comparison and the message. Equal lengths are also what lets
    // the loop index both clips with one counter.
    if (shape(actual) != shape(expected))
        return testing::AssertionFailure() << shape(actual) << ", not " << shape(expected);
    for (std::size_t i = 0; i < actual.samples.size(); ++i) {
        const float got = actual.samples[i], wanted = expected.samples[i];
        // The negated comparison makes a NaN fail, as no comparison with it is true. Testing for
        // equality first lets equal infinities pass, whose difference would be NaN.
        if (got != wanted && !(std::abs(double(got) - wanted) <= tolerance))
            return testing::AssertionFailure() << "frame " << i / actual.Channels() << ", channel "
                                               << i % actual.Channels() << " is " << got << ", not " << wanted;
    }
    return testing::AssertionSuccess();
}
