/*
 * Measures test clips with the leveling filter and compares the gain, compressor settings and
 * samples it yields with values worked out by hand. A test wires a source to the filter, changes
 * settings, then either calls Analyze and reads back the results, or renders and looks at the
 * audio. With automatic analysis on, rendering measures the content itself; the tests that need
 * stored settings switch that off first. Intercepting the source and counting its reads show what
 * the filter asks of its input.
 */
#include "qrw/classes/Leveling.h"

#include "host/ProcessRequest.h"
#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::ElementsAre;

namespace {

using Filter = IQRW_Filter_Effect_AudioAverage;

/// One frame in four sounds, and is loudest in the last channel: peak 0.5, RMS 0.25, mean magnitude 0.125.
MemoryClip Pulses(Layout layout, double scale = 1.0)
{
    const int last = StandIn::ChannelCount(layout.channelMask) - 1;
    // 20000 is a multiple of 4, so exactly a quarter of the frames sound and the averages come out
    // without a remainder.
    return Generate(layout, 20000,
                    [=](i64 frame, int channel) { return frame % 4 ? 0.0 : (channel == last ? -0.5 : 0.25) * scale; });
}

// The tests rely on the defaults of a newly created filter, among them RMS mode, automatic
// analysis and an enabled compressor, so a changed default alters expected values here.
class Leveling : public ModuleTest {
protected:
    Ref<Filter> filter = Create(CLSID_Leveling);
};

TEST_F(Leveling, BringsTheChosenLevelToTheTargetEvenPastFullScale)
{
    // A target of 0 dB is a level of 1, which makes the expected gain the reciprocal of the
    // measured level.
    ASSERT_OK(filter->SetTargetLevel(0.0));
    // The compressor would pull the raised peaks down again and hide the plain gain.
    ASSERT_OK(filter->SetCompressorEnabled(FALSE));
    // Peak 0.5 gives 1 / 0.5 = 2, RMS 0.25 gives 4 and mean 0.125 gives 8, which lifts the peaks
    // to 4.0 without clipping. The setter accepts the unlisted mode 5, and the result is silence.
    const std::pair<i32, double> gains[] = {
        {QRW_LEVELING_MODE_PEAK, 2.0}, {QRW_LEVELING_MODE_RMS, 4.0}, {QRW_LEVELING_MODE_MEAN, 8.0}, {5, 0.0}};
    for (const auto& [mode, gain] : gains) {
        ASSERT_OK(filter->SetLevelMode(mode));
        for (const Layout layout : {kMono, kStereo, kSurround})
            EXPECT_TRUE(SameAudio(Render(filter, Pulses(layout), 3001), Pulses(layout, gain))) << "mode " << mode;
    }
}

TEST_F(Leveling, SumsDoNotStall)
{
    // After the first sample a float sum of squares, 2^24, would not grow by the ones that follow.
    constexpr i64 kFrames = 1 << 20;
    const Chain chain =
        Wire(filter, Computed(kMono, kFrames, [](i64 frame, int) { return frame == 0 ? 4096.0 : 1.0; }));
    // The squares add up to 2^24 + 2^20 - 1 over 2^20 frames, a mean of about 17. A stalled sum
    // would leave 16 and a gain of 0.25.
    ASSERT_OK(filter->SetTargetLevel(0.0));
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_NEAR(Get(filter, &Filter::GetGain), 1 / std::sqrt(17.0), 1e-6);
}

TEST_F(Leveling, ASourceThatEndsEarlyIsAveragedOverTheFramesRead)
{
    const Chain chain = Wire(filter, Constant(kMono, 10, 0.5f));
    // The type promises 1000 frames but the clip holds 10. Divided by 1000, the RMS would be 0.05
    // and the gain 20 instead of 2.
    chain.Source().Offer({StandIn::FloatType(QRW_CHANNELS_MONO, 48000, 1000)});
    ASSERT_OK(filter->SetTargetLevel(0.0));
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_EQ(Get(filter, &Filter::GetGain), 2.0);
}

TEST_F(Leveling, TheAnalysisCarriesTheAssociatedObjectOfItsNegotiation)
{
    const Ref<IQRW_AssociatedObject> given = StandIn::Make<StandIn::AssociatedObject>(ledger).Get();
    Ref<IQRW_AssociatedObject> carried;
    const Chain chain = Wire(filter, Constant(kMono, 10, 0.5f));
    // The object is attached while the format is negotiated and looked for in the work buffer of
    // later requests, so it arrives there only if the filter passes it on.
    chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        Ref<IQRW_MemoryBuffer> work;
        if (kind == QRW_REQUEST_NEGOTIATE)
            static_cast<StandIn::ProcessRequest&>(request).SetAssociatedObject(given);
        else if (SUCCEEDED(request.GetEntry(0, &type, work.Put())))
            work->GetAssociatedObject(carried.Put());
        return std::nullopt;
    });
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_EQ(carried.Get(), given.Get());
}

TEST_F(Leveling, AnalyzeWritesGainAndCompressorAsOneChange)
{
    ASSERT_OK(filter->SetTargetLevel(0.0));
    // A ratio other than the expected 2 shows that the analysis writes this setting too.
    ASSERT_OK(filter->SetRatio(9.0));
    Chain chain = Wire(filter, Pulses(kStereo));
    // Listening starts after the setters, so the list of changes holds just what Analyze causes.
    const auto listener = Listen(*filter);
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_EQ(Get(filter, &Filter::GetGain), 4.0);
    // The peak of 0.5 raised four times is 2, about 6.02 dB, and the threshold lies 1 dB below its
    // negative, at about -7.02.
    EXPECT_DOUBLE_EQ(Get(filter, &Filter::GetThreshold), -20 * std::log10(0.5 * 4.0) - 1);
    EXPECT_EQ(Get(filter, &Filter::GetRatio), 2.0);
    EXPECT_THAT(listener->TakeChanges(), ElementsAre(0x12));
    EXPECT_EQ(listener->statuses.front(), "Audio leveling analysis completed at 0.00 %");

    // A level of zero has no finite reciprocal, so the gain must be 0 and the analysis must still
    // succeed.
    chain.Source().SetClip(std::make_shared<MemoryClip>(Samples(kStereo, {})));
    chain.NewRun();
    ASSERT_OK(filter->Analyze(0, &kAudioContent));
    EXPECT_EQ(Get(filter, &Filter::GetGain), 0.0) << "an empty content is silence";

    // Without any format on offer there is nothing to negotiate, and Analyze reports that instead
    // of a gain.
    chain.Source().Offer({});
    chain.NewRun();
    EXPECT_RESULT(filter->Analyze(0, &kAudioContent), QRW_E_FORMAT_MISMATCH);
}

TEST_F(Leveling, CompressesWithAutomaticOrStoredSettings)
{
    ASSERT_OK(filter->SetTargetLevel(0.0));
    Chain chain = Wire(filter, Constant(kStereo, 2000, 0.25f));
    // Raised to 1, against a threshold of -1 dB, which stands for 10^-0.1, at ratio 2.
    EXPECT_NEAR(chain.Render(500).At(1999), std::pow(10.0, -0.05), 1e-6);

    ASSERT_OK(filter->SetAutoAnalyze(FALSE));
    ASSERT_OK(filter->SetThreshold(-20.0));
    // This gives 0.05, starting from the unraised 0.25. Had the first render stored its gain of 4,
    // the result would be 0.1.
    EXPECT_NEAR(chain.Render(500).At(1999), 0.25 * std::sqrt(0.01 / 0.25), 1e-6);
}

TEST_F(Leveling, TheEnvelopeContinuesAcrossBlocksButNotAcrossASeek)
{
    ASSERT_OK(filter->SetAutoAnalyze(FALSE));
    constexpr float kSoft = 0.01f; // Below the default threshold.
    Chain chain = Wire(filter, Join(Constant(kMono, 1000, 1.0f), Constant(kMono, 1000, kSoft)));
    // The loud half must be filled first, as it charges the envelope that the next fill inherits.
    ASSERT_OK(chain.Fill(0, 1000).result);
    // This fill starts where the last one ended, so the loud part still holds the soft one down
    // 500 frames later.
    EXPECT_LT(chain.Fill(1000, 500).audio.At(499), kSoft / 2);
    // The same request now jumps back from frame 1500 to 1000. That counts as a seek, the envelope
    // starts afresh, and the soft sample passes unchanged.
    EXPECT_EQ(chain.Fill(1000, 500).audio.At(499), kSoft);
}

TEST_F(Leveling, AContentThatMayNotBeAnalysedComesBackAsTheSourceMadeIt)
{
    const MemoryClip pulses = Pulses(kStereo);
    Chain chain = Wire(filter, pulses);
    // Automatic analysis stays on in the filter; it is the content key that forbids it here.
    chain.key.Mode = 0;
    const Negotiation negotiation = chain.Negotiate();
    EXPECT_OK(negotiation.result);
    ASSERT_EQ(negotiation.types.size(), 1u);
    EXPECT_TRUE(StandIn::SameStream(negotiation.types[0], pulses.Type()));
    EXPECT_TRUE(SameAudio(chain.Fill(0, 1000).audio, Slice(pulses, 0, 1000))) << "not raised four times";
    EXPECT_EQ(chain.Source().Count().framesRead, 1000) << "no analysis";
}

TEST_F(Leveling, FillsOnlyTheNegotiatedFormat)
{
    // The source could serve either rate, but the negotiation settles on the higher one.
    using StandIn::FloatType;
    ASSERT_OK(filter->SetAutoAnalyze(FALSE));
    Chain chain = Wire(filter, Constant(kStereo, 100, 0.25f));
    const QRW_AUDIOMEDIATYPE negotiated = FloatType(QRW_CHANNELS_STEREO, 48000, 10);
    const QRW_AUDIOMEDIATYPE otherRate = FloatType(QRW_CHANNELS_STEREO, 44100, 10);
    const QRW_AUDIOMEDIATYPE otherLayout = FloatType(QRW_CHANNELS_MONO, 48000, 10);
    chain.Source().Offer({otherRate, negotiated});
    // The last case puts the negotiated format behind two others, so the filter has to search the
    // entries and not just take or refuse the first.
    const struct {
        std::vector<QRW_AUDIOMEDIATYPE> entries;
        HRESULT result;
    } cases[] = {
        {{otherRate}, QRW_E_FORMAT_MISMATCH},
        {{otherLayout}, QRW_E_FORMAT_MISMATCH},
        {{otherRate, otherLayout}, QRW_E_FORMAT_MISMATCH},
        {{otherLayout, otherRate, negotiated}, S_OK},
    };
    for (const auto& [entries, result] : cases) {
        const Answer answer = chain.Fill(entries);
        EXPECT_RESULT(answer.result, result) << entries.size() << " entries";
        if (SUCCEEDED(result)) {
            EXPECT_EQ(answer.type.sampleRate, 48000);
        }
    }
    // One fill for four cases: the three mismatches are refused before the source is asked for
    // audio.
    EXPECT_EQ(chain.Source().Count().fills, 1);
}

TEST_F(Leveling, StatusFollowsTheModeAndTheCompressorSwitches)
{
    // Collects whether each setting is currently open to change, not its value, in the order of
    // the keys below.
    const auto enabled = [this] {
        std::vector<BOOL> words;
        for (const GUID& key : {SETTING_Filter_Enabled, SETTING_Leveling_CompressorEnabled,
                                SETTING_Leveling_AutoCompressor, SETTING_Leveling_RmsWindow})
            words.push_back(Describe(*filter, key).enabled);
        return words;
    };
    EXPECT_THAT(enabled(), ElementsAre(1, 1, 1, 0));
    ASSERT_OK(filter->SetAutoCompressor(FALSE));
    // The RMS window opens only once the automatic compressor is off, and closes again below when
    // the compressor itself is switched off.
    EXPECT_THAT(enabled(), ElementsAre(1, 1, 1, 1));
    ASSERT_OK(filter->SetCompressorEnabled(FALSE));
    EXPECT_THAT(enabled(), ElementsAre(1, 1, 0, 0));
    ASSERT_OK(filter->SetLevelMode(QRW_LEVELING_MODE_PEAK));
    EXPECT_THAT(enabled(), ElementsAre(0, 0, 0, 0));
}

} // namespace
