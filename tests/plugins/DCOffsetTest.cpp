/*
 * Checks the DC offset filter against models worked out here: a clip of known bias and its centred
 * twin for the subtracting mode, and a double-precision high-pass for the other. The tests mostly
 * wire the filter behind a memory clip and compare what the chain renders, in places also how many
 * frames the source had to deliver. For the subtracting mode the point is when the channel means
 * are measured, reused and dropped. For the high-pass it is the two frames held back, which must
 * be kept between consecutive requests, delivered at the end and forgotten after a seek.
 */
#include "qrw/classes/DCOffset.h"

#include "qrw/classes/TimeTone.h"
#include "tests/support/ModuleTest.h"

#include <cmath>
#include <numbers>

namespace {

class DCOffset : public ModuleTest {
protected:
    Ref<IQRW_Filter_Effect_AudioDCOffset> filter = Create(CLSID_DCOffset);
};

class DCOffsetHighPass : public DCOffset {
protected:
    DCOffsetHighPass() { EXPECT_OK(filter->SetMode(QRW_DCOFFSET_MODE_HIGHPASS)); }
};

/// Channel c swings by a quarter about (c + 1) / 16.
MemoryClip Biased(Layout layout, i64 frames, double bias = 1.0 / 16)
{
    // Channel 0 goes between 1/16 - 1/4 = -0.1875 on even frames and 1/16 + 1/4 = 0.3125 on odd
    // ones. Over an even number of frames the swing cancels out and the mean is exactly the bias,
    // so a test that relies on the mean needs an even count.
    return Generate(layout, frames,
                    [=](i64 frame, int channel) { return (channel + 1) * bias + (frame % 2 - 0.5) / 2; });
}

MemoryClip Centred(Layout layout, i64 frames)
{
    return Biased(layout, frames, 0.0);
}

/// The cookbook's high-pass with Q 0.74 in double precision, two frames early. Channel 3 of 5.1 stays as it is.
MemoryClip HighPassed(const MemoryClip& clip, double cutoffHz = 10.0)
{
    const double w = 2.0 * std::numbers::pi * cutoffHz / clip.sampleRate;
    const double alpha = std::sin(w) / (2.0 * 0.74), cosine = std::cos(w);
    MemoryClip out = clip;
    for (int channel = 0; channel < clip.Channels(); ++channel) {
        const auto x = [&](i64 frame) { return frame >= 0 && frame < clip.Frames() ? clip.At(frame, channel) : 0.0; };
        double y1 = 0.0, y2 = 0.0;
        // Runs two steps past the end, where x gives 0, so that the shift by two frames still
        // fills the last two. Channel 3 fails the condition at once and keeps the samples copied
        // from the clip.
        for (i64 n = 0; channel != 3 && n < clip.Frames() + 2; ++n) {
            const double feed = (1.0 + cosine) / 2.0 * (x(n) - 2.0 * x(n - 1) + x(n - 2));
            y2 = std::exchange(y1, (feed + 2.0 * cosine * y1 - (1.0 - alpha) * y2) / (1.0 + alpha));
            if (n >= 2)
                out.At(n - 2, channel) = float(y1);
        }
    }
    return out;
}

// Low enough for the float sections to stay close to the double ones.
constexpr i32 kRate = 8000;
constexpr double kRounding = 2e-4;

TEST_F(DCOffset, StatusFollowsTheModeAndAutoOffset)
{
    const auto status = [&] {
        const auto offset = Describe(*filter, SETTING_DCOffset_Offset);
        return std::vector<BOOL>{Describe(*filter, SETTING_DCOffset_AutoOffset).enabled, offset.enabled,
                                 offset.readOnly, Describe(*filter, SETTING_DCOffset_CutoffFrequency).enabled};
    };
    EXPECT_EQ(status(), (std::vector<BOOL>{1, 1, 1, 0}));
    ASSERT_OK(filter->SetMode(0));
    ASSERT_OK(filter->SetAutoOffset(FALSE));
    EXPECT_EQ(status(), (std::vector<BOOL>{0, 0, 1, 1}));
    // A mode of 5 shows the flags of the subtracting mode, yet the render below expects the output
    // of the high-pass. With AutoOffset now off, the offset is no longer read-only.
    ASSERT_OK(filter->SetMode(5));
    EXPECT_EQ(status(), (std::vector<BOOL>{1, 1, 0, 0}));

    const MemoryClip clip = Noise(kMono.At(kRate), 100);
    EXPECT_TRUE(SameAudio(Render(filter, clip), HighPassed(clip), kRounding));
}

TEST_F(DCOffset, SubtractsEachChannelsMeanAfterOneAnalysis)
{
    for (const Layout layout : {kMono, kStereo, kSurround}) {
        Chain chain = Wire(filter, Biased(layout, 32768));
        EXPECT_TRUE(SameAudio(chain.Render(1001), Centred(layout, 32768)));
        // The content is read once to measure the means and once to render it. Measuring anew for
        // each block of 1001 frames would read far more.
        EXPECT_EQ(chain.Source().Count().framesRead, 2 * 32768);
    }
}

TEST_F(DCOffset, OnlyTheAutomaticOffsetNeedsLeaveToAnalyse)
{
    Chain chain = Wire(filter, Constant(kStereo, 40, 0.75f));
    // Without an analysis the automatic offset subtracts nothing and 0.75 stays. The fixed offset
    // needs none and gives 0.75 - 0.5 = 0.25.
    chain.key.Mode = 0;
    EXPECT_TRUE(SameAudio(chain.Render(), Constant(kStereo, 40, 0.75f)));
    ASSERT_OK(filter->SetAutoOffset(FALSE));
    ASSERT_OK(filter->SetOffset(0.5));
    EXPECT_TRUE(SameAudio(chain.Render(), Constant(kStereo, 40, 0.25f)));

    QRW_AUDIOMEDIATYPE openLayout = chain.Type();
    openLayout.flags = QRW_MEDIAFLAG_RATE_FIXED;
    EXPECT_RESULT(chain.Fill({openLayout}).result, QRW_E_FORMAT_MISMATCH);
}

TEST_F(DCOffset, MeasureOffsetStoresTheMeanOfTheMeans)
{
    Chain chain = Wire(filter, Biased(kStereo, 32768));
    const auto listener = Listen(*filter);
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_OK(filter->MeasureOffset(0, &chain.key));
    EXPECT_EQ(GetSetting<double>(*filter, SETTING_DCOffset_Offset), (1.0 / 16 + 2.0 / 16) / 2);
    EXPECT_EQ(chain.Source().Count().framesRead, 32768);
    ASSERT_EQ(listener->statuses.size(), 4u);
    EXPECT_EQ(listener->statuses[1], "Audio DC component analysis completed at 50.00 %");
}

TEST_F(DCOffset, MeasuresOnlyTheFramesThatAreThere)
{
    // The mean is taken over the frames delivered: 16 frames of 0.5 give 0.5, where dividing by
    // the announced 64 would give 0.125. With no frames at all it is 0.
    for (const auto& [frames, announced, mean] : {std::tuple{16, 64, 0.5}, {0, 64, 0.0}, {0, 0, 0.0}}) {
        Chain chain = Wire(filter, Constant(kMono, frames, 0.5f));
        chain.Source().Offer({StandIn::FloatType(kMono.channelMask, kMono.sampleRate, announced)});
        ASSERT_OK(filter->MeasureOffset(0, &chain.key));
        EXPECT_EQ(GetSetting<double>(*filter, SETTING_DCOffset_Offset), mean);
    }
}

TEST_F(DCOffset, NeverSubtractsPartialStaleOrLostMeans)
{
    Chain chain = Wire(filter, Biased(kStereo, 32768));
    const auto sink = NewProgressSink();
    sink->cancelAt = 2;
    ASSERT_OK(filter->SetProgressSink(sink.Get()));
    EXPECT_RESULT(chain.Fill(0, 8).result, QRW_E_CANCELLED);
    EXPECT_TRUE(SameAudio(chain.Fill(0, 8).audio, Centred(kStereo, 8))) << "after a cancelled analysis";

    // The new clip has another bias. With the old mean of 1/16 still in use, channel 0 would be
    // off by -1/4 - 1/16 = -0.3125.
    chain.Source().SetClip(std::make_shared<MemoryClip>(Biased(kStereo, 64, -0.25)));
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    EXPECT_TRUE(SameAudio(chain.Fill(0, 8).audio, Centred(kStereo, 8))) << "after a change of the input";

    ASSERT_OK(filter->SetMode(QRW_DCOFFSET_MODE_HIGHPASS));
    ASSERT_OK(chain.Fill(8, 8).result);
    ASSERT_OK(filter->SetMode(QRW_DCOFFSET_MODE_SUBTRACT));
    EXPECT_TRUE(SameAudio(chain.Fill(0, 8).audio, Centred(kStereo, 8))) << "after the high-pass filter";
}

TEST_F(DCOffsetHighPass, AnswersTwoFramesShortAfterASeekAndEndsWithTheTail)
{
    const MemoryClip clip = Noise(kSurround.At(kRate), 250);
    Chain chain = Wire(filter, clip);
    const auto expectAnswer = [&](i64 start, i64 frames, const MemoryClip& stream, i64 streamStart) {
        const Answer answer = chain.Fill(start, 100);
        ASSERT_OK(answer.result);
        EXPECT_EQ(answer.Start(), start);
        EXPECT_TRUE(SameAudio(answer.audio, Slice(HighPassed(stream), start - streamStart, frames), kRounding));
    };
    // Each request asks for 100 frames. The first gets 98 because two are held back, and the next
    // ones go on from there: 98 + 100 = 198, 198 + 50 = 248, then the two held frames, then
    // nothing, however often it is asked.
    for (const auto& [start, frames] : {std::pair{0, 98}, {98, 100}, {198, 50}, {248, 2}, {250, 0}, {250, 0}})
        expectAnswer(start, frames, clip, 0);
    // After the jump back the filter starts with no history, so the expected stream is one that
    // begins at frame 30, and two frames are held back again.
    expectAnswer(30, 98, Slice(clip, 30, 220), 30);
}

TEST_F(DCOffsetHighPass, DeliversTheWholeContentInBlocksOfAnySize)
{
    for (const Layout layout : {kMono, kStereo, kSurround}) {
        // The lengths lie around the two held frames, and some blocks are no larger than those.
        // Neither the block size nor a source that answers in pieces may change the samples.
        for (const i64 frames : {0, 1, 2, 3, 41}) {
            const MemoryClip clip = Noise(layout.At(kRate), frames);
            const MemoryClip whole = Render(filter, clip);
            EXPECT_TRUE(SameAudio(whole, HighPassed(clip), kRounding));
            for (const auto& [block, piece] : {std::pair{1, 9}, {2, 9}, {3, 9}, {8, 1}, {8, 2}, {8, 3}}) {
                SCOPED_TRACE(testing::Message() << frames << " frames, block " << block << ", piece " << piece);
                Chain chain = Wire(filter, clip);
                chain.Source().AnswerInPiecesOf(piece);
                chain.entryBuffer = block != 2 && piece != 1;
                EXPECT_TRUE(SameAudio(chain.Render(block), whole));
                EXPECT_EQ(chain.missingFrames, 0);
            }
        }
    }
}

TEST_F(DCOffsetHighPass, EndsWhereASourceRunsDryEarly)
{
    const MemoryClip clip = Noise(kMono.At(kRate), 5);
    Chain chain = Wire(filter, clip);
    chain.Source().Offer({StandIn::FloatType(clip.channelMask, kRate, 9)});
    EXPECT_TRUE(SameAudio(Slice(chain.Render(1), 0, 5), HighPassed(clip), kRounding));
    EXPECT_EQ(chain.missingFrames, 4);
}

TEST_F(DCOffsetHighPass, EndsBehindAFilterThatPadsAndChainsWithItself)
{
    const Ref<IQRW_Filter> padding = Create(CLSID_TimeTone);
    const Ref<IQRW_Filter_Effect_AudioDCOffset> second = Create(CLSID_DCOffset);
    ASSERT_OK(second->SetMode(QRW_DCOFFSET_MODE_HIGHPASS));
    const MemoryClip clip = Noise(kStereo.At(kRate), 50);
    const MemoryClip expected = HighPassed(HighPassed(Render(padding, clip)));

    Chain chain = Wire({padding, filter, second}, clip);
    MemoryClip out = Slice(clip, 0, 0);
    for (int request = 0; request < 20; ++request)
        out = Join(out, chain.Fill(out.Frames(), 16).audio);
    EXPECT_TRUE(SameAudio(out, expected, kRounding));
}

TEST_F(DCOffsetHighPass, AFailingSourceBringsTheHeldFramesAndThenItsFailure)
{
    const MemoryClip clip = Noise(kStereo.At(kRate), 20);
    Chain chain = Wire(filter, clip);
    const MemoryClip start = chain.Fill(0, 10).audio;
    chain.Source().Intercept([](IQRW_ProcessRequest&, u32) { return E_FAIL; });
    // The first request gave frames 0 to 7 of the ten that were read. This one meets the failing
    // source but still brings the held frames 8 and 9, and only the next, with nothing left to
    // give, reports the failure.
    EXPECT_TRUE(SameAudio(Join(start, chain.Fill(8, 10).audio), HighPassed(Slice(clip, 0, 10)), kRounding));
    EXPECT_RESULT(chain.Fill(10, 10).result, E_FAIL);
}

TEST_F(DCOffsetHighPass, RefusesALayoutWithNoChannel)
{
    Chain chain = Wire(filter, Noise(kMono.At(kRate), 2));
    const QRW_AUDIOMEDIATYPE type = StandIn::FloatType(QRW_CHANNELS_FLAG, kRate, 2);
    chain.Source().Offer({type});
    chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
        if (kind != QRW_REQUEST_FILL)
            return {};
        Ref<StandIn::MemoryBuffer> buffer;
        QRW_RETURN_IF_FAILED(StandIn::Create<StandIn::MemoryBuffer>(buffer.Put(), ledger, true, 4u, 2));
        return request.SetResult(&type, buffer.Get());
    });
    chain.entryBuffer = false;
    EXPECT_RESULT(chain.Fill({type}).result, QRW_E_FORMAT_MISMATCH);
}

TEST_F(DCOffsetHighPass, TakesUpANewCutoffAfterAnAnalysisButNotAfterASeek)
{
    const MemoryClip clip = Noise(kSurround.At(kRate), 200);
    Chain chain = Wire(filter, clip);
    chain.Render();
    ASSERT_OK(filter->SetCutoffFrequency(20));
    // This render goes back to frame 0, but a seek alone leaves the old cutoff of 10 Hz in force.
    // It takes the MeasureOffset below for 20 Hz to be heard.
    EXPECT_TRUE(SameAudio(chain.Render(), HighPassed(clip, 10.0), kRounding));
    ASSERT_OK(filter->MeasureOffset(0, &chain.key));
    EXPECT_TRUE(SameAudio(chain.Render(), HighPassed(clip, 20.0), kRounding));
}

TEST_F(DCOffsetHighPass, StaysBoundedWhereRoundingWouldMakeItUnstable)
{
    // Cutoffs this far below the rate put the filter's poles very close to the unit circle. At 1
    // Hz and 192000 the cosine in HighPassed is only about 5e-10 below 1, a difference too fine
    // for a float, so coefficients rounded to float could let the output grow without end.
    for (const auto& [rate, cutoff] : {std::pair{88200, 3}, {176400, 5}, {192000, 1}, {192000, 7}}) {
        ASSERT_OK(filter->SetCutoffFrequency(cutoff));
        EXPECT_LT(Peak(Render(filter, Noise(kMono.At(rate), 200000, 0.25))), 1.0) << cutoff << " Hz at " << rate;
    }
}

TEST_F(DCOffsetHighPass, PassesThroughWhereTheCutoffIsAtOrAboveHalfTheRate)
{
    for (const i32 cutoff : {1, 10, 20}) {
        ASSERT_OK(filter->SetCutoffFrequency(cutoff));
        for (i32 rate = 1; rate < 80; ++rate) {
            SCOPED_TRACE(testing::Message() << cutoff << " Hz at " << rate);
            const MemoryClip clip = Noise(kStereo.At(rate), 3000);
            const MemoryClip out = Render(filter, clip);
            EXPECT_TRUE(std::isfinite(Peak(out)));
            // For a cutoff of 10 Hz the rates from 1 to 20 must leave the clip as it is. From 21
            // on, only a finite output is required.
            if (2 * cutoff >= rate) {
                EXPECT_TRUE(SameAudio(out, clip));
            }
        }
    }
}

} // namespace
