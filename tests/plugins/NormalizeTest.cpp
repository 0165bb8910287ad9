// The normalization, and with it the analysis pass that four filters share.
#include "qrw/classes/Normalize.h"

#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

class Normalize : public ModuleTest {
protected:
    double Gain() { return Get(filter, &IQRW_Filter_Effect_AudioNormalize::GetGain); }

    Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
};

TEST_F(Normalize, BringsThePeakOfAnyChannelToTheTarget)
{
    ASSERT_OK(filter->SetTargetPeak(50.0));
    for (const Layout layout : {kMono, kStereo, kSurround}) {
        // In the second block of the analysis, and in the last channel.
        const auto clip = [layout](double scale) {
            // The frames before the last are at half the peak. A pass that missed the last block
            // or the last channel would find 0.0625 and a gain of 8, where 0.5 / 0.125 = 4 is
            // expected.
            MemoryClip made = Constant(layout, 20001, float(0.0625 * scale));
            made.samples.back() = float(-0.125 * scale);
            return made;
        };
        EXPECT_TRUE(SameAudio(Render(filter, clip(1.0), 999), clip(4.0)));
    }
}

TEST_F(Normalize, RoundsTheGainAndEachProductToSinglePrecision)
{
    // The default target of 95 over a peak of 0.5: a gain a little above 1.9, which 0.3 feels in double precision.
    const double exactGain = 95.0 / 0.5 * 0.01;
    const float gain = float(exactGain);
    // Guards the test itself: if both ways of rounding gave the same product, the comparison below
    // could not tell them apart.
    ASSERT_NE(0.3f * gain, float(0.3f * exactGain));
    EXPECT_THAT(Render(filter, Samples(kMono, {-0.5f, 0.3f, 0.1f})).samples,
                ElementsAre(-0.5f * gain, 0.3f * gain, 0.1f * gain));
}

TEST_F(Normalize, RefusesAnAnswerLongerThanAskedOrThanItsBuffer)
{
    std::vector<float> room(4);
    const auto smallBuffer = host.BufferOver(StandIn::FloatType(QRW_CHANNELS_MONO, 48000, 4), room);
    // Without a buffer of its own, the answer goes into the one that came with the entry. The
    // interceptor keeps only a raw pointer, so `smallBuffer` has to outlive the chains.
    const auto answerWith = [&](Chain& chain, i64 extraFrames, IQRW_MemoryBuffer* buffer) {
        chain.Source().Intercept([=](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
            if ((kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL)
                return std::nullopt;
            const QRW_AUDIOMEDIATYPE* asked = nullptr;
            Ref<IQRW_MemoryBuffer> entryBuffer;
            QRW_RETURN_IF_FAILED(request.GetEntry(0, &asked, entryBuffer.Put()));
            QRW_AUDIOMEDIATYPE answer = *asked;
            answer.frameCount += extraFrames;
            return request.SetResult(&answer, buffer ? buffer : entryBuffer.Get());
        });
    };
    // The first claims 9 frames where 8 were asked for; the second claims the right 8, but in a
    // buffer with room for 4.
    const struct {
        i64 extraFrames;
        IQRW_MemoryBuffer* buffer;
    } lies[] = {{1, nullptr}, {0, smallBuffer.Get()}};
    ASSERT_OK(filter->SetGain(50.0));
    for (const auto& [extraFrames, buffer] : lies) {
        SCOPED_TRACE(extraFrames);
        // The analysis would read past the buffer, and the fixed gain would write past it.
        Chain chain = Wire(filter, Constant(kMono, 8, 0.5f));
        answerWith(chain, extraFrames, buffer);
        EXPECT_RESULT(filter->Analyze(0, &kAudioContent), QRW_E_FORMAT_MISMATCH);
        ASSERT_OK(filter->SetMode(QRW_NORMALIZE_MODE_FIXED));
        EXPECT_RESULT(chain.Fill(0, 8).result, QRW_E_FORMAT_MISMATCH);
        // The filter is shared by both rounds, and the next one has to analyse again.
        ASSERT_OK(filter->SetMode(QRW_NORMALIZE_MODE_PEAK));
    }
    EXPECT_THAT(room, testing::Each(0.0f));
}

TEST_F(Normalize, ABarelySoundingContentStaysFinite)
{
    // An unlimited gain would be 0.95 / 1e-42, too large for a float, and infinity times the zero
    // beside it is not a number.
    EXPECT_LT(Peak(Render(filter, Samples(kMono, {1e-42f, 0.0f}))), 1.0);
}

TEST_F(Normalize, FixedModeNeitherMeasuresNorMindsTheContentMode)
{
    Chain chain = Wire(filter, Samples(kMono, {0.5f, -0.25f}));
    chain.key.Mode = 0;
    EXPECT_THAT(chain.Fill(0, 2).audio.samples, ElementsAre(0.5f, -0.25f)) << "peak mode may not analyse this content";
    ASSERT_OK(filter->SetMode(QRW_NORMALIZE_MODE_FIXED));
    ASSERT_OK(filter->SetGain(50.0));
    EXPECT_THAT(chain.Fill(0, 2).audio.samples, ElementsAre(0.25f, -0.125f));
    // Two fills of two frames each, and nothing read to measure the content.
    EXPECT_EQ(chain.Source().Count().framesRead, 4);
    EXPECT_TRUE(Describe(*filter, SETTING_Normalize_TargetPeak).readOnly);
    EXPECT_FALSE(Describe(*filter, SETTING_Normalize_Gain).readOnly);
}

TEST_F(Normalize, AnalyzeWritesTheGain)
{
    EXPECT_RESULT(filter->Analyze(0, &kAudioContent), QRW_E_NO_SOURCE);
    // A peak of 0.5 needs 0.95 / 0.5, which is 190 %. A peak of 0.1 would need 950 % and is held
    // at 500, while silence and empty content give 100. The empty clip comes after the 500, so a
    // gain left over from an earlier pass would show.
    const struct {
        MemoryClip clip;
        double gain;
    } cases[] = {{Samples(kMono, {-0.5f}), 190.0},
                 {Samples(kMono, {0.0f}), 100.0},
                 {Samples(kMono, {0.1f}), 500.0},
                 {Samples(kMono, {}), 100.0}};
    for (const auto& [clip, gain] : cases) {
        const Chain chain = Wire(filter, clip);
        ASSERT_OK(filter->Analyze(0, &kAudioContent));
        EXPECT_EQ(Gain(), gain);
    }
}

TEST_F(Normalize, MeasuresEachContentOnceUntilItsInputChanges)
{
    Chain chain = Wire(filter, Samples(kMono, {0.5f, 0.25f}));
    chain.Source().SetClip(std::make_shared<MemoryClip>(Samples(kMono, {0.125f, 0.25f})), 7);
    ASSERT_OK(filter->SetTargetPeak(100.0));
    for (const u32 tag : {0, 7, 0, 7}) {
        chain.key.Tag = tag;
        // Tag 0 peaks at 0.5, so its gain is 2 and its first sample becomes 1. Tag 7 peaks at
        // 0.25, so its gain is 4 and 0.125 becomes 0.5.
        EXPECT_EQ(chain.Fill(0, 1).audio.At(0), tag == 0 ? 1.0f : 0.5f);
    }
    // Two frames to measure each content, then one for each of the four fills; returning to a tag
    // measures nothing.
    EXPECT_EQ(chain.Source().Count().framesRead, 2 + 2 + 4);

    chain.Source().SetClip(std::make_shared<MemoryClip>(Samples(kMono, {0.125f, 0.5f})), 7);
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    // The new peak of 0.5 gives a gain of 2; the old gain of 4 would have given 0.5.
    EXPECT_EQ(chain.Fill(0, 1).audio.At(0), 0.25f);
}

TEST_F(Normalize, ReportsProgressAndStatus)
{
    const Chain chain = Wire(filter, Constant(kMono, 49152, 0.5f));
    const auto progress = NewProgressSink();
    const auto listener = Listen(*filter);
    ASSERT_OK(filter->SetProgressSink(progress.Get()));
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    // The content is three analysis blocks of 16384 frames, with one report before the first and
    // one after each.
    EXPECT_THAT(progress->percents, testing::Pointwise(testing::DoubleEq(), {0.0, 100.0 / 3, 200.0 / 3, 100.0}));
    const auto text = [](const char* percent) {
        return "Audio normalization completed at " + std::string(percent) + " %";
    };
    // The percentages in the text are cut to two decimals, not rounded, and a last call clears the
    // status.
    EXPECT_THAT(listener->statuses, ElementsAre(text("0.00"), text("33.33"), text("66.66"), text("100.00"), ""));
}

TEST_F(Normalize, ACancelledPassKeepsNothingUnlessItHadFinished)
{
    Chain chain = Wire(filter, Constant(kMono, 10, 0.5f));
    const auto progress = NewProgressSink();
    progress->cancelAt = 2;
    ASSERT_OK(filter->SetProgressSink(progress.Get()));
    EXPECT_RESULT(filter->Analyze(0, &kAudioContent), QRW_E_CANCELLED);
    EXPECT_EQ(Gain(), 100.0);

    const auto listener = Listen(*filter);
    listener->cancelAt = 3; // The closing, empty text.
    EXPECT_RESULT(filter->Analyze(0, &kAudioContent), QRW_E_CANCELLED);
    EXPECT_OK(filter->Analyze(0, &kAudioContent));
    // The two cancelled passes read 10 frames each. The second had finished measuring before its
    // closing status was cancelled, so the third call uses that result and reads nothing.
    EXPECT_EQ(chain.Source().Count().framesRead, 20);
}

TEST_F(Normalize, ASourceThatEndsEarlyEndsThePass)
{
    const Chain chain = Wire(filter, Constant(kMono, 10, 0.5f));
    // The offered type promises 1000 frames while the clip holds 10. The pass has to stop at the
    // short answer and still take its gain from what it read.
    chain.Source().Offer({StandIn::FloatType(QRW_CHANNELS_MONO, 48000, 1000)});
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_EQ(Gain(), 190.0);
}

} // namespace
