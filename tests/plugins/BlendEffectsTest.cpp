/*
 * Runs the add, crossfade and fade-out/in effects over short clips and compares the output with a
 * closed formula of the blend position. ExpectSamples does this for the curve tests, while other
 * tests pass records and buffers that do not agree and check that the output keeps its old
 * samples. The rest covers the inputs an effect asks for and the add effect's property list and
 * saved state. GoogleTest builds a new fixture for every test, so a curve or gap set in one does
 * not reach another.
 */
#include "base/ExtendedPrecision.h"
#include "qrw/SettingProperty.h"
#include "qrw/classes/Add.h"
#include "qrw/classes/CrossFade.h"
#include "qrw/classes/FadeOutIn.h"
#include "tests/support/ModuleTest.h"

#include <cmath>

using namespace StandIn;

namespace {

// The levels differ in size and sign, so swapped inputs or a lost sign change the result.
constexpr float kA = 0.5f;
constexpr float kB = -0.25f;

class BlendEffects : public ModuleTest {
protected:
    /// Blends constant inputs, rising, falling and standing still, against the sample that a position should give.
    void ExpectSamples(IQRW_Effect_WaveBlendEffect& effect, const std::function<double(double position)>& sampleAt)
    {
        constexpr i64 kFrames = 64;
        const struct {
            Layout layout;
            double start, end;
        } cases[] = {{kMono, 0.0, 1.0}, {kStereo, 1.5, -0.5}, {kSurround, 0.25, 0.875}, {kStereo, 0.125, 0.125}};
        for (const auto& c : cases) {
            // Positions are clamped before interpolation, not frame by frame. From 1.5 to -0.5 the
            // blend runs from 1 to 0, so frame 16 of 64 stands at 0.75; clamping each frame's own
            // position would give 1.
            const double start = std::clamp(c.start, 0.0, 1.0), end = std::clamp(c.end, 0.0, 1.0);
            const auto formula = [&](i64 frame, int) { return sampleAt(start + (end - start) * frame / kFrames); };
            const MemoryClip expected = Generate(c.layout, kFrames, formula);
            MemoryClip a = Constant(c.layout, kFrames, kA), b = Constant(c.layout, kFrames, kB);
            EXPECT_TRUE(SameAudio(Blend(effect, c.start, c.end, a, b), expected, 1e-6)) << "from " << c.start;
            // Here b is both second input and output, so the effect must read a sample before
            // overwriting it. This call comes last because it destroys b.
            ASSERT_OK(StandIn::Blend(host, effect, c.start, c.end, a.Type(), a.samples, b.samples, b.samples));
            EXPECT_TRUE(SameAudio(b, expected, 1e-6)) << "in place, from " << c.start;
        }
    }

    Ref<IQRW_Effect_WaveBlendEffect> add = Create(CLSID_Add);
    Ref<IQRW_Effect_WaveBlendEffect_CrossFade> crossFade = Create(CLSID_CrossFade);
    Ref<IQRW_Effect_WaveBlendEffect_Transition_FadeOutIn> fadeOutIn = Create(CLSID_FadeOutIn);
};

TEST_F(BlendEffects, AddRaisesBOntoA)
{
    ExpectSamples(*add, [](double t) { return kA + kB * t; });
}

TEST_F(BlendEffects, CrossFadeFollowsBothCurves)
{
    // Unequal exponents show whether the curves are mixed up. At t = 0.25 A gives 0.5 * 0.5625 and
    // B -0.25 * 0.5, together 0.15625.
    ASSERT_OK(crossFade->SetFadeOutCurve(2.0));
    ASSERT_OK(crossFade->SetFadeInCurve(0.5));
    ExpectSamples(*crossFade, [](double t) { return kA * (1 - t) * (1 - t) + kB * std::sqrt(t); });
}

TEST_F(BlendEffects, CrossFadePositionsAreSinglePrecision)
{
    // With A silent and B at 1 the output is the position itself, and with the roles swapped one minus it.
    constexpr i64 kFrames = 64;
    // Both ends are rounded to float before the subtraction and the difference is rounded again,
    // but the position is rounded just once, after the long double arithmetic.
    const float start = float(0.1), travel = float(0.7) - start, frames = float(kFrames);
    const auto position = [&](i64 frame) {
        return Corvane::Base::InExtendedPrecision(
            [&] { return float(start + static_cast<long double>(travel) * frame / frames); });
    };
    MemoryClip rising = Constant(kMono, kFrames, 0.0f), falling = rising;
    int differences = 0;
    for (i64 frame = 0; frame < kFrames; ++frame) {
        rising.At(frame) = position(frame);
        falling.At(frame) = 1.0f - position(frame);
        // Counts the frames where plain double arithmetic rounds to another float. With ends such
        // as 0.25 and 0.75, which float holds exactly, there would be none and the two methods
        // could not be told apart.
        differences += rising.At(frame) != float(0.1 + (0.7 - 0.1) * double(frame) / kFrames);
    }
    ASSERT_GT(differences, 0) << "double precision would pass";
    const MemoryClip silence = Constant(kMono, kFrames, 0.0f), one = Constant(kMono, kFrames, 1.0f);
    EXPECT_TRUE(SameAudio(Blend(*crossFade, 0.1, 0.7, silence, one), rising));
    EXPECT_TRUE(SameAudio(Blend(*crossFade, 0.1, 0.7, one, silence), falling));
}

TEST_F(BlendEffects, FadeOutInLeavesAGap)
{
    ASSERT_OK(fadeOutIn->SetGap(0.25));
    ASSERT_OK(fadeOutIn->SetFadeInCurve(2.0));
    // The gap is centred: 0.25 leaves (1 - 0.25) / 2 = 0.375 for each fade, so A is silent from
    // 0.375 on and B starts at 0.625. B's term is limited to 0 before it is squared, or negative
    // values would turn into sound.
    ExpectSamples(*fadeOutIn, [](double t) {
        return kA * std::max(1 - t / 0.375, 0.0) + kB * std::pow(std::max((t - 0.625) / 0.375, 0.0), 2);
    });
    // A gap of 1 leaves no time for either fade, and a larger one is accepted and acts the same.
    // The formula above would divide by zero here, so silence is expected outright.
    for (const double gap : {1.0, 10.0}) {
        ASSERT_OK(fadeOutIn->SetGap(gap));
        ExpectSamples(*fadeOutIn, [](double) { return 0.0; });
    }
}

TEST_F(BlendEffects, BlocksThatDoNotFitAreRefusedUntouched)
{
    std::vector<float> in(4), out(4, 1.0f);
    const QRW_AUDIOMEDIATYPE good = FloatType(QRW_CHANNELS_STEREO, 48000, 2), empty = BlockOf(good, 0, 0);
    const auto inBuffer = host.BufferOver(good, in), outBuffer = host.BufferOver(good, out);
    const auto blend = [&](const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, const QRW_AUDIOMEDIATYPE* result) {
        return crossFade->Blend(0.0, 1.0, a, b, result, inBuffer.Get(), inBuffer.Get(), outBuffer.Get());
    };
    QRW_AUDIOMEDIATYPE integers = good;
    integers.format = QRW_FORMAT_INT16;
    // The first record has a wrong format too, so this also shows that a null pointer is reported
    // first.
    EXPECT_RESULT(blend(&integers, nullptr, &good), E_POINTER);
    EXPECT_RESULT(blend(&empty, &empty, &empty), QRW_E_FORMAT_MISMATCH);
    for (const QRW_AUDIOMEDIATYPE& odd : {integers, BlockOf(good, 0, 1), FloatType(QRW_CHANNELS_MONO, 48000, 2)}) {
        EXPECT_RESULT(blend(&odd, &good, &good), QRW_E_FORMAT_MISMATCH);
        EXPECT_RESULT(blend(&good, &odd, &good), QRW_E_FORMAT_MISMATCH);
    }
    EXPECT_EQ(out, std::vector(4, 1.0f));
}

TEST_F(BlendEffects, RecordsThatTheirBuffersCannotHoldAreRefusedUntouched)
{
    constexpr i64 kFrames = 4096;
    const QRW_AUDIOMEDIATYPE record = FloatType(QRW_CHANNELS_STEREO, 48000, kFrames);
    // Each in turn stands for one of the three buffers: 16 frames where 4096 are claimed, or one channel of two.
    const QRW_AUDIOMEDIATYPE tooShort = BlockOf(record, 0, 16),
                             tooNarrow = FloatType(QRW_CHANNELS_MONO, 48000, kFrames);
    for (IQRW_Effect_WaveBlendEffect* effect : {add.Get(), static_cast<IQRW_Effect_WaveBlendEffect*>(crossFade.Get()),
                                                static_cast<IQRW_Effect_WaveBlendEffect*>(fadeOutIn.Get())}) {
        for (const QRW_AUDIOMEDIATYPE& misfit : {tooShort, tooNarrow}) {
            for (int odd = 0; odd < 3; ++odd) {
                SCOPED_TRACE(testing::Message() << "buffer " << odd << " of " << i64{misfit.frameCount} << " frames");
                std::vector<float> samples[3];
                Ref<MemoryBuffer> buffers[3];
                for (int i = 0; i < 3; ++i) {
                    // The records passed to Blend agree with each other; only the buffer whose
                    // turn it is has less room, such as 16 * 2 samples instead of 4096 * 2.
                    const QRW_AUDIOMEDIATYPE& room = i == odd ? misfit : record;
                    samples[i].assign(std::size_t(room.frameCount) * ChannelCount(room.channelMask), 0.5f);
                    buffers[i] = host.BufferOver(room, samples[i]);
                }
                EXPECT_RESULT(effect->Blend(0.0, 1.0, &record, &record, &record, buffers[0].Get(), buffers[1].Get(),
                                            buffers[2].Get()),
                              QRW_E_FORMAT_MISMATCH);
                EXPECT_EQ(samples[2], std::vector(samples[2].size(), 0.5f));
            }
        }
    }
}

TEST_F(BlendEffects, RequireOnlyTheInputsThatCanBeHeard)
{
    // The expected answers are codes, not a bit per input: near position 0, where only A sounds,
    // it is 0. Near 1 the transition gives 1 for B alone, but add gives 3 because A stays audible
    // under B.
    const struct {
        double start, end;
        i32 flag;
        u32 ofAdd, ofTransition;
    } cases[] = {{0.00005, 0.00009, 0, 0, 0}, {1.0, 0.9995, 0, 3, 1}, {0.0, 1.0, 0, 3, 3}, {0.5, 0.5, 1, 0, 3}};
    for (const auto& c : cases) {
        u32 inputs = 99;
        ASSERT_OK(add->GetRequiredInputs(c.start, c.end, 0, c.flag, &inputs));
        EXPECT_EQ(inputs, c.ofAdd);
        ASSERT_OK(fadeOutIn->GetRequiredInputs(c.start, c.end, 0, c.flag, &inputs));
        EXPECT_EQ(inputs, c.ofTransition);
    }
}

TEST_F(BlendEffects, AddCarriesAPropertyListAndAnEmptyChunk)
{
    Ref<IQRW_SettingProperty_Setting_PropertyList> list;
    ASSERT_OK(list.Query(*add));
    EXPECT_EQ(list->GetUnknown(), add->GetUnknown());
    QRW_CHAR name[QRW_NAME_CAPACITY], text[QRW_NAME_CAPACITY];
    i32 length = 0;
    ASSERT_OK(list->GetName(name));
    ASSERT_OK(list->GetText(text, QRW_NAME_CAPACITY, &length));
    EXPECT_EQ(std::u16string(name), u"Additive synthesis");
    EXPECT_EQ(std::u16string(text, length), u"Fade-out/in");

    // The chunk has to be the last entry, since it is taken off the end before checking that the
    // state also loads without it.
    SavedState state = Save(*add);
    EXPECT_EQ(state.back(), SavedEntry::Chunk(CHUNK_SettingProperties));
    state.pop_back();
    EXPECT_OK(Load(*add, state));
}

} // namespace
