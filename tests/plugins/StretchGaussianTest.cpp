/*
 * Checks a time-stretch filter against a slow reference that is simple enough to verify by
 * reading. PlainRendering overlaps windowed grains of the input and divides by the sum of their
 * weights, and the filter's audio must equal it exactly. The remaining tests cover the rules
 * between preset, window, hop and ratio, and what a saved state brings back. They share a fixture
 * that creates a new filter for each test, so settings carry over only within a test.
 */
#include "qrw/classes/StretchGaussian.h"

#include "tests/support/ModuleTest.h"

#include <cmath>

namespace {

using Filter = IQRW_Filter_Effect_AudioTimeStretchGaussian;

// The ratio is input frames per output frame, so 2.0 halves the duration. The start is counted in
// output frames.
struct Case {
    Layout layout;
    double ratio;
    i32 windowMs;
    i32 hopMs;
    i64 start;
};

/// The stretch in its plainest form: a table of grains, and one frame after the other.
MemoryClip PlainRendering(const MemoryClip& clip, const Case& c, i64 frames, float gain)
{
    // At 8000 Hz, 600 ms gives 7358 frames, and a hop of 200 ms gives 1600.
    const int n = int(std::floor(double(c.layout.sampleRate) * c.windowMs * 6.5 / 4.24 * 0.001));
    const int hop = int(std::floor(double(c.hopMs) * c.layout.sampleRate * 0.001));
    std::vector<float> window;
    for (int i = 0; i < n; ++i) {
        // x runs from -6.5 up to just below 6.5. The casts to float are part of the expected
        // result, because rounding elsewhere would change the last bits.
        const double x = float(i * 13.0 * float(1.0 / n) - 6.5);
        window.push_back(float(std::exp(-(x * x) * 0.25)));
    }
    struct Grain {
        bool active;
        i64 start;
        int progress;
    };
    // A grain lives n frames and one starts every hop, so at most n / hop + 1 overlap. The search
    // for a free slot relies on this, as its result is not checked.
    std::vector<Grain> slots(std::size_t(n / hop + 4));
    // Half a window of lead-in is taken off, scaled by the ratio. For 8000 Hz, 150 ms, ratio 2.0
    // and start 777, n is 1839 and the base is 1554 - 1839 = -285, which lies before the clip.
    const i64 base = i64(std::floor(double(c.start) * c.ratio)) - i64(std::floor(n * c.ratio * 0.5));
    const auto channels = std::size_t(StandIn::ChannelCount(c.layout.channelMask));

    std::vector<float> output;
    // The first n / 2 rounds produce no output; they only start the grains that already overlap
    // the first frame.
    for (i64 counter = 0; counter < n / 2 + frames; ++counter) {
        if (counter % hop == 0)
            *std::ranges::find(slots, false, &Grain::active) = {true, i64(double(counter) * c.ratio) + base, 0};
        std::vector<float> sums(channels);
        float weight = 0.0f;
        for (Grain& grain : slots) {
            if (!grain.active)
                continue;
            // Within a grain the input advances one frame per output frame whatever the ratio,
            // which keeps the pitch. Only the starting points of the grains are stretched.
            const i64 frame = grain.start + grain.progress;
            const float w = window[std::size_t(grain.progress)];
            for (std::size_t i = 0; i < channels && frame >= 0 && frame < clip.Frames(); ++i)
                sums[i] = float(sums[i] + double(clip.samples[std::size_t(frame) * channels + i]) * w);
            // The weight also counts for frames outside the clip, so the sound fades at the clip's
            // ends instead of being scaled back up.
            weight += w;
            grain.active = ++grain.progress < n;
        }
        // The weight cannot be zero as long as the hop is no longer than n. The tightest case, 50
        // ms every 75 ms at 8000 Hz, has n = 613 and a hop of 600.
        for (std::size_t i = 0; i < channels && counter >= n / 2; ++i)
            output.push_back(float(double(sums[i]) * gain * float(1.0 / weight)));
    }
    return Samples(c.layout, output);
}

class StretchGaussian : public ModuleTest {
protected:
    using Pair = std::pair<i32, i32>;

    Pair Lengths() const { return {Get(filter, &Filter::GetWindowLength), Get(filter, &Filter::GetHopLength)}; }

    Pair ReadOnly() const
    {
        return {Describe(*filter, SETTING_StretchGaussian_WindowLength).readOnly,
                Describe(*filter, SETTING_StretchGaussian_HopLength).readOnly};
    }

    Ref<Filter> filter = Create(CLSID_StretchGaussian);
};

TEST_F(StretchGaussian, EqualsThePlainRenderingBitForBit)
{
    constexpr Case kCases[] = {
        {kStereo.At(44100), 1.25, 600, 200, 0},  {kMono.At(8000), 0.5, 600, 150, 0},
        {kSurround.At(8000), 2.0, 150, 50, 777}, {kStereo.At(11025), 0.77, 333, 10, 30001},
        {kMono.At(8000), 2.0, 2000, 1000, 1},    {kStereo.At(8000), 1.999, 50, 75, 5}, // The longest hop.
        {kMono.At(100), 0.5, 50, 10, 3},                                               // A grain starts at each frame.
        {kMono.At(1), 0.5, 700, 1000, 3},                                              // And lasts one.
    };
    ASSERT_OK(filter->SetGain(1.1));
    for (const Case& c : kCases) {
        ASSERT_OK(filter->SetRatio(c.ratio));
        // The window goes first because it limits the hop: after a window of 50 ms, a hop of 1000
        // ms would be cut to 75.
        ASSERT_OK(filter->SetWindowLength(c.windowMs));
        ASSERT_OK(filter->SetHopLength(c.hopMs));
        const MemoryClip clip = Noise(c.layout, 50000);
        // Reads up to the output frame that matches the clip's end: 50000 / 1.25 gives 40000
        // frames.
        const i64 frames = i64(50000 / c.ratio) - c.start;
        EXPECT_TRUE(SameAudio(Wire(filter, clip).Read(c.start, frames, 999), PlainRendering(clip, c, frames, 1.1f)))
            << c.windowMs << " ms every " << c.hopMs;
    }
}

TEST_F(StretchGaussian, ANewGainAppliesToTheNextBlockOfTheSameRun)
{
    ASSERT_OK(filter->SetRatio(1.25));
    const MemoryClip clip = Noise(kMono.At(8000), 9000);
    Chain chain = Wire(filter, clip);
    ASSERT_OK(chain.Fill(0, 1000).result);
    ASSERT_OK(filter->SetGain(0.5));
    // The reference uses the new gain from its first frame. Its second thousand still matches,
    // because gain scales only the finished sum and leaves the grains alone.
    const MemoryClip expected = PlainRendering(clip, {kMono.At(8000), 1.25, 600, 200, 0}, 2000, 0.5f);
    EXPECT_TRUE(SameAudio(chain.Fill(1000, 1000).audio, Slice(expected, 1000, 1000)));
}

TEST_F(StretchGaussian, PresetsSetTheLengthsAndOnlyTheCustomOneFreesThem)
{
    const Ref<FilterRecorder> listener = Listen(*filter);
    ASSERT_OK(filter->SetPreset(QRW_STRETCHGAUSSIAN_PRESET_DENSE));
    EXPECT_EQ(Lengths(), Pair(600, 150));
    // Discards the notices from the first preset, so the list below belongs to the second one
    // alone.
    listener->TakeChanges();
    ASSERT_OK(filter->SetPreset(QRW_STRETCHGAUSSIAN_PRESET_SHORT));
    EXPECT_EQ(Lengths(), Pair(150, 50));
    EXPECT_EQ(ReadOnly(), Pair(TRUE, TRUE));
    EXPECT_EQ(listener->TakeChanges(), std::vector<u32>{QRW_CHANGE_CONTENT});

    EXPECT_RESULT(filter->SetPreset(4), E_INVALIDARG);
    EXPECT_RESULT(filter->SetPreset(-1), E_INVALIDARG);
    ASSERT_OK(filter->SetPreset(QRW_STRETCHGAUSSIAN_PRESET_CUSTOM));
    // The rejected presets changed nothing, and the custom one keeps the lengths it finds.
    EXPECT_EQ(Lengths(), Pair(150, 50));
    EXPECT_EQ(ReadOnly(), Pair(FALSE, FALSE));

    ASSERT_OK(filter->SetRatio(2.0));
    ASSERT_OK(filter->SetDefaults());
    EXPECT_EQ(Lengths(), Pair(600, 200));
    // The ratio is not among the values that SetDefaults resets here.
    EXPECT_EQ(Get(filter, &Filter::GetRatio), 2.0);
}

TEST_F(StretchGaussian, TheHopIsAtMostOneAndAHalfWindows)
{
    ASSERT_OK(filter->SetHopLength(1500));
    EXPECT_EQ(Lengths(), Pair(600, 900));
    // 101 * 1.5 is 151.5, rounded down to 151, so a shorter window also pulls down a hop set
    // earlier.
    ASSERT_OK(filter->SetWindowLength(101));
    EXPECT_EQ(Lengths(), Pair(101, 151));
    ASSERT_OK(filter->SetDefaults()); // The preset is the default already.
    EXPECT_EQ(Lengths(), Pair(101, 151));
}

TEST_F(StretchGaussian, TheInverseRatioCanOnlyBeWrittenAndDoesNotDisturbASavedState)
{
    // Zero ends at 2.0 and NaN at 0.5, while 0.8 gives 1 / 0.8. The last pair leaves the ratio of
    // 1.25 that the restored filter must show.
    for (const auto& [inverse, ratio] : {std::pair{0.0, 2.0}, {NAN, 0.5}, {0.8, 1.25}}) {
        ASSERT_OK(SetSetting(*filter, SETTING_StretchGaussian_InverseRatio, inverse));
        EXPECT_EQ(Get(filter, &Filter::GetRatio), ratio);
    }
    double value = 0.0;
    u32 size = 0;
    EXPECT_TRUE(FAILED(filter->GetSettingData(&SETTING_StretchGaussian_InverseRatio, &value, sizeof value, &size)));

    ASSERT_OK(filter->SetPreset(QRW_STRETCHGAUSSIAN_PRESET_CUSTOM));
    ASSERT_OK(filter->SetWindowLength(2000));
    // A hop of 1000 ms needs the longer window first, as 600 ms would allow only 900.
    ASSERT_OK(filter->SetHopLength(1000));
    const StandIn::SavedState state = Save(*filter);
    // A new object ensures that the values checked below come from the state.
    filter = Create<Filter>(CLSID_StretchGaussian);
    ASSERT_OK(Load(*filter, state));
    EXPECT_EQ(Get(filter, &Filter::GetRatio), 1.25);
    EXPECT_EQ(Lengths(), Pair(2000, 1000));
}

} // namespace
