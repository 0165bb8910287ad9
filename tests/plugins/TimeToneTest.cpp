#include "qrw/classes/TimeTone.h"

#include "tests/support/ModuleTest.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr i32 kRate = 8000;
constexpr i64 kFramesPerMs = kRate / 1000;

/// Three stages at 1000 Hz for 10 ms, then 5 ms of crossfade.
class TimeTone : public ModuleTest {
protected:
    static constexpr int kStages = 3;
    static constexpr i64 kDelay = 2 * kStages;
    static constexpr double kRounding = 1e-5;

    TimeTone()
    {
        EXPECT_OK(filter->SetStageCount(kStages));
        EXPECT_OK(filter->SetDuration(10));
        EXPECT_OK(filter->SetCrossfadeLength(5));
    }

    /// The cookbook's notch with Q 10, over and over, in double precision.
    static std::vector<double> Notched(std::vector<double> signal)
    {
        const double w = 2.0 * std::numbers::pi * 1000.0 / kRate, alpha = std::sin(w) / 20.0;
        for (int stage = 0; stage < kStages; ++stage) {
            double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
            for (double& sample : signal) {
                const double y = (sample + x2 - 2.0 * std::cos(w) * (x1 - y1) - (1.0 - alpha) * y2) / (1.0 + alpha);
                x2 = std::exchange(x1, sample);
                y2 = std::exchange(y1, y);
                sample = y;
            }
        }
        return signal;
    }

    /// The clip from `start` on. The crossfade's clock runs kDelay frames early in the first block.
    static MemoryClip Expected(const MemoryClip& clip, i64 start, i64 firstBlockFrames)
    {
        MemoryClip out = Slice(clip, start, clip.Frames() - start);
        for (int channel = 0; channel < clip.Channels(); ++channel) {
            const MemoryClip dry = Channel(out, channel);
            std::vector<double> padded(dry.samples.begin(), dry.samples.end());
            padded.resize(padded.size() + kDelay);
            const std::vector<double> notched = Notched(padded);
            for (i64 i = 0; i < out.Frames(); ++i) {
                const i64 ms = (start + i + (i < firstBlockFrames ? kDelay : 0)) / kFramesPerMs;
                const double share = std::clamp(double(ms - 10) / 5.0, 0.0, 1.0);
                out.At(i, channel) = float(notched[std::size_t(i + kDelay)] * (1.0 - share) + share * dry.At(i));
            }
        }
        return out;
    }

    Ref<IQRW_Filter_Effect_ReduceTimeTone> filter = Create(CLSID_TimeTone);
};

TEST_F(TimeTone, NotchesThenFadesBackInBlocksOfAnySizeAndAfterASeek)
{
    for (const Layout layout : {kMono, kStereo, kSurround}) {
        const MemoryClip clip = Noise(layout.At(kRate), 200);
        Chain chain = Wire(filter, clip);
        for (const i32 block : {1, 5, 32, 100, 200}) {
            SCOPED_TRACE(block);
            chain.entryBuffer = block != 5;
            chain.Source().AnswerInPiecesOf(block == 32 ? 7 : 1000);
            EXPECT_TRUE(SameAudio(chain.Render(block), Expected(clip, 0, block), kRounding));
            EXPECT_TRUE(SameAudio(chain.Read(85, 115, block), Expected(clip, 85, block), kRounding));
        }
    }
}

TEST_F(TimeTone, WithNoCrossfadeSwitchesAtTheDuration)
{
    const MemoryClip clip = Noise(kMono.At(kRate), 200);
    ASSERT_OK(filter->SetCrossfadeLength(0));
    EXPECT_TRUE(SameAudio(Render(filter, clip, 50), Join(Slice(Expected(clip, 0, 50), 0, 80), Slice(clip, 80, 120)),
                          kRounding));
}

TEST_F(TimeTone, FramesPastTheEndAreSilence)
{
    for (const i64 frames : {1, 4, 50}) {
        const MemoryClip clip = Noise(kStereo.At(kRate), frames);
        for (const i64 announced : {frames, frames + 10}) {
            Chain chain = Wire(filter, clip);
            chain.Source().Offer({StandIn::FloatType(clip.channelMask, kRate, announced)});
            EXPECT_TRUE(SameAudio(Slice(chain.Render(3), 0, frames), Expected(clip, 0, 3), kRounding));
        }
    }
}

TEST_F(TimeTone, ServesContentsOfDifferentLayoutsInTurn)
{
    const MemoryClip clips[] = {Noise(kSurround.At(kRate), 96), Noise(kMono.At(kRate), 96)};
    Chain chain = Wire(filter, clips[0]);
    chain.Source().SetClip(std::make_shared<MemoryClip>(clips[1]), 1);
    for (i64 start = 0; start < 96; start += 32) {
        for (const u32 tag : {0, 1}) {
            chain.key.Tag = tag;
            EXPECT_TRUE(SameAudio(chain.Read(start, 32), Slice(Expected(clips[tag], 0, 32), start, 32), kRounding));
        }
    }
}

TEST_F(TimeTone, AFailedBlockCanBeAskedForAgain)
{
    const MemoryClip clip = Noise(kMono.At(kRate), 120);
    for (const char* call : {"CreateMemoryBufferView", "SetResult"}) {
        Chain chain = Wire(filter, clip);
        for (const i64 start : {0, 60}) {
            // The source sets the first result.
            ledger.FailCall(call, call == std::string_view("SetResult") ? 2 : 1);
            EXPECT_RESULT(chain.Fill(start, 60).result, StandIn::Ledger::kInjectedFailure);
            EXPECT_TRUE(SameAudio(chain.Fill(start, 60).audio, Slice(Expected(clip, 0, 60), start, 60), kRounding));
        }
    }
}

TEST_F(TimeTone, ANewSettingTakesEffectAtTheNextBlock)
{
    const MemoryClip clip = Noise(kMono.At(kRate), 120);
    Chain chain = Wire(filter, clip);
    ASSERT_OK(filter->SetFrequency(2000));
    ASSERT_OK(chain.Fill(0, 20).result);
    ASSERT_OK(filter->SetFrequency(1000));
    EXPECT_TRUE(SameAudio(chain.Fill(20, 100).audio, Expected(clip, 20, 100), kRounding));
}

TEST_F(TimeTone, QIsAFiniteFloatAboveZeroThatSetDefaultsKeeps)
{
    ASSERT_OK(filter->SetQ(0.1));
    for (const double q : {0.0, -1.0, 1e-60, 1e60, HUGE_VAL, std::nan("")})
        EXPECT_RESULT(filter->SetQ(q), E_INVALIDARG) << q;
    ASSERT_OK(filter->SetDefaults());
    EXPECT_EQ(GetSetting<double>(*filter, SETTING_TimeTone_Q), double(0.1f));
}

TEST_F(TimeTone, PassesThroughWhereNoNotchCanBeMade)
{
    ASSERT_OK(filter->SetStageCount(10));
    // Even in double precision the last one's poles lie on the unit circle.
    const std::tuple<i32, i32, double> cases[] = {{11025, 8000, 10.0}, {8000, 4000, 10.0}, {48000, 1000, 1e-44}};
    for (const auto& [rate, frequency, q] : cases) {
        ASSERT_OK(filter->SetFrequency(frequency));
        ASSERT_OK(filter->SetQ(q));
        const MemoryClip clip = Noise(kMono.At(rate), 100);
        EXPECT_TRUE(SameAudio(Render(filter, clip), clip)) << frequency << " Hz at " << rate;
    }
}

TEST_F(TimeTone, NotchesANarrowLowToneWhereFloatSectionsWouldRing)
{
    // In floats the cascade would ring beside each of these tones and let it through, or grow.
    const struct {
        i32 rate, frequency, stages;
        double q;
    } cases[] = {{192000, 60, 10, 100.0},
                 {192000, 50, 10, 100.0},
                 {48000, 40, 100, 100.0},
                 {48000, 6, 10, 10.0},
                 {192000, 7, 10, 10.0}};
    for (const auto& [rate, frequency, stages, q] : cases) {
        SCOPED_TRACE(testing::Message() << frequency << " Hz at " << rate << " with Q " << q << ", " << stages);
        ASSERT_OK(filter->SetStageCount(stages));
        ASSERT_OK(filter->SetDuration(2000));
        ASSERT_OK(filter->SetFrequency(frequency));
        ASSERT_OK(filter->SetQ(q));
        // Narrow notches take most of a second to settle. The window lasts two.
        const auto level = [&](double hertz) {
            const MemoryClip tone = Sine(kMono.At(rate), 2 * rate, hertz);
            return Rms(Slice(Render(filter, tone), rate, rate)) / Rms(Slice(tone, rate, rate));
        };
        EXPECT_LT(level(frequency), 0.1);
        EXPECT_NEAR(20.0 * std::log10(level(1000.0)), 0.0, 1.0);
    }
}

TEST_F(TimeTone, LeavesTheSoundBesideANarrowNotchAsDesigned)
{
    // The cookbook's notch, in dB, at a tone of `hertz`: each stage (1 - 2 cos w0 / z + 1 / z^2) over
    // ((1 + alpha) - 2 cos w0 / z + (1 - alpha) / z^2) with z on the unit circle.
    const auto designedDb = [](i32 rate, double frequency, double q, int stages, double hertz) {
        const double w0 = 2.0 * std::numbers::pi * frequency / rate, alpha = std::sin(w0) / (2.0 * q);
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hertz / rate), z2 = z1 * z1;
        const std::complex<double> h =
            (1.0 - 2.0 * std::cos(w0) * z1 + z2) / ((1.0 + alpha) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha) * z2);
        return 20.0 * stages * std::log10(std::abs(h));
    };
    const struct {
        i32 rate, frequency, stages;
        double q;
    } cases[] = {// Rounded to floats, these notches move, and raise the sound on one side by up to 12 dB.
                 {96000, 50, 10, 100.0},
                 {88200, 50, 10, 100.0},
                 {96000, 60, 10, 100.0},
                 {48000, 50, 10, 100.0},
                 // These stay within a decibel in floats.
                 {44100, 50, 10, 100.0},
                 {48000, 1000, 10, 10.0},
                 {192000, 3000, 1, 50.0}};
    ASSERT_OK(filter->SetDuration(8000));
    for (const auto& [rate, frequency, stages, q] : cases) {
        ASSERT_OK(filter->SetStageCount(stages));
        ASSERT_OK(filter->SetFrequency(frequency));
        ASSERT_OK(filter->SetQ(q));
        // Beside the notch, in steps of its width F / Q. A notch of Q 100 takes most of five seconds to settle.
        for (const double widths : {-2.0, -1.0, 1.0, 2.0, 6.0}) {
            const double hertz = frequency + widths * frequency / q;
            SCOPED_TRACE(testing::Message() << hertz << " Hz through " << frequency << " Hz at " << rate << " with Q "
                                            << q << ", " << stages);
            const MemoryClip tone = Sine(kMono.At(rate), 8 * rate, hertz);
            const double level =
                Rms(Slice(Render(filter, tone), 5 * rate, 5 * rate / 2)) / Rms(Slice(tone, 5 * rate, 5 * rate / 2));
            EXPECT_NEAR(20.0 * std::log10(level), designedDb(rate, frequency, q, stages, hertz), 1.0);
        }
    }
}

TEST_F(TimeTone, NeverRaisesALowToneWhereTheFloatCosineRoundsToOne)
{
    // There a float section has a pole at about 1, which grows. The notch as designed lets no tone out louder.
    const struct {
        i32 rate, stages;
        double q, hertz;
    } cases[] = {{44100, 1, 2.0, 1.0}, {32000, 1, 100.0, 1.0}, {48000, 1, 10.0, 0.5}};
    ASSERT_OK(filter->SetFrequency(1));
    // The growth is slow: over ten seconds it takes a tone at 0.5 to a peak of 6 or more.
    ASSERT_OK(filter->SetDuration(10000));
    for (const auto& [rate, stages, q, hertz] : cases) {
        SCOPED_TRACE(testing::Message() << hertz << " Hz at " << rate << " with Q " << q << ", " << stages);
        ASSERT_OK(filter->SetStageCount(stages));
        ASSERT_OK(filter->SetQ(q));
        const MemoryClip tone = Sine(kMono.At(rate), 10 * rate, hertz);
        EXPECT_LT(Peak(Render(filter, tone)), 1.05 * Peak(tone));
    }
}

TEST_F(TimeTone, StillTakesOutMainsHum)
{
    ASSERT_OK(filter->SetDefaults());
    for (const i32 rate : {44100, 48000, 96000, 192000}) {
        for (const i32 frequency : {50, 60}) {
            ASSERT_OK(filter->SetFrequency(frequency));
            const MemoryClip output = Render(filter, Sine(kMono.At(rate), 2 * rate, frequency));
            EXPECT_LT(Peak(Slice(output, 3 * rate / 2, rate / 4)), 0.1) << frequency << " Hz at " << rate;
        }
    }
}

} // namespace
