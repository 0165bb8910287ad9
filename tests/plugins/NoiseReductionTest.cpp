/*
 * Runs a noise reduction filter over generated clips of hiss, tones and steps. The filter works in
 * stages: a search finds a quiet stretch, a profile of the noise is learnt from it, and the stream
 * is then cleaned with that profile. The tests tell the stages apart by intercepting or counting
 * the reads of the source, or by comparing a render with that of a new filter. They also check
 * what keeps a section or a profile from one request to the next and what drops it.
 */
#include "qrw/classes/NoiseReduction.h"

#include "qrw/SystemSetting.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ModuleTest.h"

#include <cmath>
#include <numbers>
#include <set>
#include <thread>

namespace {

using Filter = IQRW_Filter_Effect_AudioNoiseReduction;
/// The first frame and the length.
using Range = std::pair<i64, i64>;

/// Below the default quiet level of 0.01.
constexpr double kHiss = 0.005;

/// Hiss throughout, under a tone whose first crest is at frame 8192. It lies on a bin, so none of it leaks into others.
MemoryClip ToneInHiss(Layout layout = kStereo, i64 frames = 20000)
{
    const MemoryClip hiss = Noise(layout, frames, kHiss);
    return Generate(layout, frames, [&](i64 frame, int channel) {
        // Channel 0 has 16 cycles in 2048 frames, so a period of 128, and 8192 is 64 whole
        // periods: the cosine is 1 at the onset. The quiet stretch therefore ends exactly there.
        const double phase = 2 * std::numbers::pi * 16 * (channel + 1) * double(frame) / 2048;
        return hiss.At(frame, channel) + (frame < 8192 ? 0.0 : 0.5 * std::cos(phase));
    });
}

/// Stretches of one value each.
MemoryClip Steps(std::initializer_list<std::pair<i64, float>> steps)
{
    MemoryClip clip;
    for (const auto& [frames, value] : steps)
        clip = Join(clip, Constant(kMono, frames, value));
    return clip;
}

/// Lets `decide` see the range of every read, and answer in the source's place.
void InterceptReads(Chain& chain,
                    std::function<std::optional<HRESULT>(IQRW_ProcessRequest&, QRW_AUDIOMEDIATYPE)> decide)
{
    // Only a plain fill reaches `decide`; any other request, or one whose entry cannot be read, is
    // left to the source, as is a fill for which `decide` returns nothing.
    chain.Source().Intercept([decide](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        if (kind != QRW_REQUEST_FILL || FAILED(request.GetEntryType(0, &type)))
            return std::nullopt;
        return decide(request, *type);
    });
}

/// Answers every interface with itself, or with nothing, as an object of another module's making may answer ours.
struct Impostor : IUnknown {
    explicit Impostor(bool answersNothing = false) : answer(answersNothing ? nullptr : this) {}

    // Success alone proves nothing about the object here, so a caller has to look at what it was
    // given. No reference is counted, since the object lives on the test's stack.
    HRESULT QRW_CALL QueryInterface(const GUID&, void** out) override
    {
        *out = answer;
        return S_OK;
    }
    u32 QRW_CALL AddRef() override { return 2; }
    u32 QRW_CALL Release() override { return 1; }

    void* answer;
};

class NoiseReduction : public ModuleTest {
protected:
    /// The frames that the profile is learnt from: all that a first request for no frames has to read.
    Range LearntRange(Chain& chain)
    {
        Range range;
        InterceptReads(chain, [&range](IQRW_ProcessRequest&, QRW_AUDIOMEDIATYPE type) {
            // The first read sets the start, and each later one moves the end. With answers of 700
            // frames, a read that resumes at 705 and ends at 2053 still gives (5, 2048). Without a
            // read the range stays (0, 0).
            if (range.second == 0)
                range.first = type.startFrame;
            range.second = type.startFrame + type.frameCount - range.first;
            return std::nullopt;
        });
        EXPECT_OK(chain.Fill(0, 0).result);
        // The interceptor above refers to the local `range`, so it has to be replaced before this
        // method returns.
        InterceptReads(chain, [](IQRW_ProcessRequest&, QRW_AUDIOMEDIATYPE) { return std::nullopt; });
        return range;
    }

    static bool IsAnalyzed(const Ref<Filter>& object, const QRW_CONTENTKEY& key = kAudioContent)
    {
        // Neither TRUE nor FALSE: a call that wrote nothing would read as true and fail the checks
        // that expect false.
        BOOL analyzed = 7;
        EXPECT_OK(object->IsAnalyzed(&key, &analyzed));
        return analyzed;
    }

    MemoryClip RenderAfresh(MemoryClip clip) { return Render(Create<Filter>(CLSID_NoiseReduction), std::move(clip)); }

    Ref<Filter> filter = Create(CLSID_NoiseReduction);
};

TEST_F(NoiseReduction, LearnsFromTheLongestQuietStretch)
{
    // Exactly the default quiet level, which still counts as quiet, and a magnitude just above it,
    // negative so that the sign must be ignored.
    constexpr float kQuiet = 0.01f, kLoud = -0.0101f;
    // A stretch needs more than 2560 frames and is then cut to whole blocks of 2048, so 6143
    // frames give 4096. A later stretch replaces an earlier one only if it is longer: 3001 beats
    // 3000. Silence disqualifies a stretch from four fifths on, so 4000 zeros in 5000 frames fail
    // and 3999 pass. The two stereo rows show the last channel deciding what is silent, while one
    // loud channel makes the whole frame loud.
    const struct {
        const char* name;
        MemoryClip clip;
        Range section;
    } cases[] = {
        {"empty", {}, {0, 0}},
        {"too short", Steps({{5, kLoud}, {2560, kQuiet}, {5, kLoud}}), {0, 0}},
        {"just long enough", Steps({{5, kLoud}, {2561, kQuiet}, {5, kLoud}}), {5, 2048}},
        {"cut to whole blocks", Steps({{5, kLoud}, {6143, kQuiet}, {5, kLoud}}), {5, 4096}},
        {"the first of equals", Steps({{3000, kQuiet}, {1, kLoud}, {3000, kQuiet}}), {0, 2048}},
        {"open at the end", Steps({{3000, kQuiet}, {1, kLoud}, {3001, kQuiet}}), {3001, 2048}},
        {"four fifths silence", Steps({{4000, 0.0f}, {1000, kQuiet}, {1, kLoud}, {3000, kQuiet}}), {5001, 2048}},
        {"less silence", Steps({{3999, 0.0f}, {1001, kQuiet}, {1, kLoud}, {3000, kQuiet}}), {0, 4096}},
        {"silent first channel", Generate(kStereo, 3000, [](i64, int c) { return c * kHiss; }), {0, 2048}},
        {"silent last channel", Generate(kStereo, 3000, [](i64, int c) { return (1 - c) * kHiss; }), {0, 0}},
        {"one loud channel", Generate(kSurround, 3000, [](i64, int c) { return c == 2 ? 0.5 : kHiss; }), {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain = Wire(filter, c.clip);
        // Shorter than any acceptable stretch, so the search has to carry its quiet run from one
        // answer to the next.
        chain.Source().AnswerInPiecesOf(700);
        ASSERT_OK(filter->Analyze(0, &chain.key));
        EXPECT_EQ(IsAnalyzed(filter), c.section.second > 0);
        if (c.section.second > 0)
            EXPECT_EQ(LearntRange(chain), c.section);
        else
            EXPECT_TRUE(SameAudio(chain.Render(), c.clip));
    }
}

TEST_F(NoiseReduction, RemovesTheNoiseAndKeepsTheToneInPlace)
{
    const MemoryClip input = ToneInHiss(kStereo, 30000);
    const MemoryClip output = Render(filter, input);
    ASSERT_EQ(output.Frames(), 30000);
    // The range ends well before the tone at 8192, since blocks that look ahead would already
    // bring some of the tone into the frames just before it.
    EXPECT_LT(Rms(Slice(output, 0, 6144)), 0.1 * Rms(Slice(input, 0, 6144)));
    // Ten hops after the onset the gains have risen to 1 - 2^-10, and only the hiss is missing.
    EXPECT_TRUE(SameAudio(Slice(output, 19000, 8000), Slice(input, 19000, 8000), 2 * kHiss));
}

TEST_F(NoiseReduction, TheHostsProcessorFeaturesChooseTheRounding)
{
    const auto renderWith = [&](u32 cpuFeatures) {
        EXPECT_OK(host.SetCpuFeatures(cpuFeatures));
        return Render(filter, ToneInHiss(kMono));
    };
    const MemoryClip scalar = renderWith(0), fourLanes = renderWith(QRW_CPU_SSE | QRW_CPU_SSE2);
    // Were the two renders identical, nothing would show that the filter had heeded the feature
    // mask.
    EXPECT_FALSE(SameAudio(fourLanes, scalar));
    EXPECT_TRUE(SameAudio(fourLanes, scalar, 1e-6));
}

TEST_F(NoiseReduction, FadesInOnClampedInputHoweverShortTheFirstRequest)
{
    // Over so faint a noise every bin opens at once, so the first frame has the gain 1/2 under its Hann window.
    const MemoryClip input = Join(Noise(kMono, 4096, 2.0), Noise(kMono, 4096, 1e-7));
    // The first 1024 frames have no earlier window to overlap with, so the rising half of the
    // window stays visible. At frame 1023 it is almost 1, and an input of 1.5, clamped to 1, comes
    // out near 0.5.
    const MemoryClip expected = Generate(kMono, 1024, [&](i64 frame, int) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(frame) / 2047);
        return 0.5 * window * std::clamp(input.At(frame), -1.0f, 1.0f);
    });
    // The tolerance is for the Nyquist bin, which never opens.
    for (const i32 blockFrames : {1, 1000, 1024})
        EXPECT_TRUE(SameAudio(Wire(filter, input).Read(0, 1024, blockFrames), expected, 0.02)) << blockFrames;
}

TEST_F(NoiseReduction, GivesTheSameSamplesHoweverRequestsAndAnswersAreCut)
{
    // The content ends inside a block's first half, with a block, and inside a second half.
    for (const i64 length : {10300, 12288, 13500}) {
        // With blocks of 2048, 10300 lies 60 frames into the sixth, 12288 ends the sixth, and
        // 13500 lies 1212 into the seventh, past its middle.
        const MemoryClip input = ToneInHiss(kStereo, length);
        const MemoryClip expected = Render(filter, input, i32(length));
        for (const auto& [blockFrames, pieceFrames] : {std::pair{1, 4096}, {1023, 1}, {2048, 1000}, {5000, 2047}}) {
            // Each cut gets a new chain, so the filter searches and learns again and the count
            // starts afresh. For 10300 frames it is 10300 + 8192 + 10300 = 28792.
            Chain chain = Wire(filter, input);
            chain.entryBuffer = blockFrames % 2;
            chain.Source().AnswerInPiecesOf(pieceFrames);
            EXPECT_TRUE(SameAudio(chain.Render(blockFrames), expected)) << length << " by " << blockFrames;
            // Once for the search, the section for the profile, and once for the stream.
            EXPECT_EQ(chain.Source().Count().framesRead, length + 8192 + length);
        }
    }
}

TEST_F(NoiseReduction, ASeekDropsWhatWasPendingAndTheEndShortensTheAnswer)
{
    Chain chain = Wire(filter, ToneInHiss());
    ASSERT_OK(chain.Fill(10000, 5000).result);
    // The three blocks have left 1144 frames over.
    const i64 fills = chain.Source().Count().fills;
    // Three blocks make 6144 frames, of which 5000 were delivered, so this request takes exactly
    // the rest and needs no read.
    EXPECT_GT(Peak(chain.Fill(15000, 1144).audio), 0.4);
    EXPECT_EQ(chain.Source().Count().fills, fills);

    // With no frame before it to overlap, a new stream starts at the foot of the window.
    EXPECT_GT(Peak(chain.Fill(16144, 100).audio), 0.4);
    // Going back starts a new stream. At its tenth frame the window is only about 0.0002, which
    // takes the tone of 0.5 down to about 0.0001.
    EXPECT_LT(Peak(chain.Fill(12000, 10).audio), 0.001);

    EXPECT_EQ(chain.Fill(19990, 100).audio.Frames(), 10);
    // A request that starts at the end of the content succeeds with no frames; it is not an error.
    const Answer past = chain.Fill(20000, 100);
    EXPECT_OK(past.result);
    EXPECT_EQ(past.audio.Frames(), 0);
    EXPECT_RESULT(chain.Fill({ToneInHiss(kMono).Type()}).result, QRW_E_FORMAT_MISMATCH);
}

TEST_F(NoiseReduction, AsksForItsInputWithPlainFillsWhateverTheCallerAdds)
{
    Chain chain = Wire(filter, ToneInHiss());
    // A set keeps each distinct kind once, so comparing it with the plain fill alone shows that no
    // read carried the caller's extra bits.
    std::set<u32> kinds;
    chain.Source().Intercept([&kinds](IQRW_ProcessRequest&, u32 kind) {
        if ((kind & QRW_REQUEST_KIND_MASK) == QRW_REQUEST_FILL)
            kinds.insert(kind);
        return std::optional<HRESULT>();
    });
    QRW_AUDIOMEDIATYPE block = chain.Type();
    block.frameCount = 5000;
    ASSERT_OK(chain.Fill({block}, QRW_REQUEST_FILL | 0x123).result);
    EXPECT_EQ(kinds, std::set{QRW_REQUEST_FILL});
}

TEST_F(NoiseReduction, ReturnsAFailedReadInsideTheContentAndMakesNonePastIt)
{
    Chain chain = Wire(filter, ToneInHiss());
    ASSERT_OK(chain.Fill(0, 2048).result);
    i64 readable = 5000;
    InterceptReads(chain, [&readable](IQRW_ProcessRequest&, QRW_AUDIOMEDIATYPE type) {
        return type.startFrame + type.frameCount > readable ? std::optional(E_ACCESSDENIED) : std::nullopt;
    });
    // Only the block's look-ahead, up to frame 5120, is out of reach.
    EXPECT_RESULT(chain.Fill(2048, 100).result, E_ACCESSDENIED);
    // The limit is now the length of the content, so a read that went past it would be denied. The
    // request repeats the position that has just failed, and the answer is cut to 17952 frames.
    readable = 20000;
    EXPECT_EQ(chain.Fill(2048, 30000).audio.Frames(), 20000 - 2048);
}

TEST_F(NoiseReduction, AProfileLastsAsLongAsItsSectionAndLayout)
{
    const MemoryClip first = ToneInHiss(kMono);
    Chain chain = Wire(filter, first);
    chain.Render();
    ASSERT_OK(filter->SetThreshold(15));
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    ASSERT_OK(filter->Analyze(0, &chain.key));
    // No read at all: the new search found the same section in the same layout, so the profile
    // stands, and the changed threshold does not renew it either.
    EXPECT_EQ(LearntRange(chain), Range(0, 0));
    ASSERT_OK(filter->SetDefaults());

    const MemoryClip otherSection = Join(Constant(kMono, 100, 0.5f), first);
    // Each clip differs from the one before in rate, channels or place of the section; the last
    // only moves the hiss from frame 0 to 100. A profile left over from the previous clip would
    // make the render differ from a new filter's.
    for (const MemoryClip& clip : {ToneInHiss(kMono.At(44100)), ToneInHiss(kSurround.At(44100)), first, otherSection}) {
        chain.Source().SetClip(std::make_shared<MemoryClip>(clip));
        ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
        EXPECT_TRUE(SameAudio(chain.Render(), RenderAfresh(clip)));
    }
}

TEST_F(NoiseReduction, ANewThresholdWaitsForTheNextProfile)
{
    const MemoryClip input = ToneInHiss();
    Chain chain = Wire(filter, input);
    // A request for no frames is enough to learn the profile, here with the default threshold,
    // before the setting changes.
    ASSERT_OK(chain.Fill(0, 0).result);
    ASSERT_OK(filter->SetThreshold(1));
    const MemoryClip before = chain.Render();
    EXPECT_TRUE(SameAudio(before, RenderAfresh(input)));
    chain.NewRun();
    EXPECT_GT(Rms(chain.Read(0, 6144)), 2 * Rms(Slice(before, 0, 6144)));
}

TEST_F(NoiseReduction, PassesThroughAfterAFailedProfileAndKeepsNoneOfIt)
{
    const MemoryClip input = ToneInHiss();
    for (const bool emptyFirstWindow : {false, true}) {
        Chain chain = Wire(filter, input);
        ASSERT_OK(filter->Analyze(0, &chain.key));
        int reads = 0;
        InterceptReads(chain, [&](IQRW_ProcessRequest& request, QRW_AUDIOMEDIATYPE type) -> std::optional<HRESULT> {
            // The search is already done, so the count covers the reads for the profile: either
            // the first is answered with no frames, or the third fails after two good ones. The
            // count moves on past the chosen number, so the later render is not disturbed.
            if (++reads != (emptyFirstWindow ? 1 : 3))
                return std::nullopt;
            type.frameCount = 0;
            return emptyFirstWindow ? request.SetResult(&type, nullptr) : E_FAIL;
        });
        EXPECT_TRUE(SameAudio(chain.Render(), input));
        EXPECT_FALSE(IsAnalyzed(filter));

        ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
        EXPECT_TRUE(SameAudio(chain.Render(), RenderAfresh(input)));
    }
}

TEST_F(NoiseReduction, SearchesOfItsOwnAccordOnlyWhereItMay)
{
    const MemoryClip input = ToneInHiss();
    Chain chain = Wire(filter, input);
    chain.key.Mode = 0;
    EXPECT_TRUE(SameAudio(chain.Render(), input));
    ASSERT_OK(filter->SetAutoNoiseSearch(FALSE));
    EXPECT_TRUE(SameAudio(chain.Render(), input));
    // A search that is asked for runs even though the content's mode and the setting both rule out
    // an automatic one.
    ASSERT_OK(filter->Analyze(0, &chain.key));
    EXPECT_TRUE(SameAudio(chain.Render(), RenderAfresh(input)));

    // The level is in percent: 0.4 means 0.004, below the hiss of 0.005, while the default of 1.0
    // means 0.01. Changing it also discards the result found with the old level.
    ASSERT_OK(filter->SetQuietLevel(0.4));
    EXPECT_FALSE(IsAnalyzed(filter, chain.key));
    ASSERT_OK(filter->Analyze(0, &chain.key));
    EXPECT_TRUE(SameAudio(chain.Render(), input)) << "the hiss is too loud for that level";
}

TEST_F(NoiseReduction, ACancelledSearchIsNotRepeatedButTheLastCancelKeepsItsResult)
{
    const MemoryClip input = Noise(kMono, 3072, kHiss);
    const auto listener = Listen(*filter);
    listener->cancelAt = 2;
    Chain chain = Wire(filter, input);
    EXPECT_RESULT(chain.Fill(0, 100).result, QRW_E_CANCELLED);
    EXPECT_TRUE(SameAudio(chain.Render(), input));
    // Still two texts after the render, so no second search began. The second is 2048 of 3072
    // frames, cut rather than rounded to 66.66.
    EXPECT_EQ(listener->statuses, (std::vector<std::string>{"Noise sample analysis completed at 0.00 %",
                                                            "Noise sample analysis completed at 66.66 %"}));
    // The listener's count runs on from 2. A full pass sends 0, 66.66 and 100 % and a closing
    // status, so this cancels the fourth, when the result is already complete.
    listener->cancelAt = 2 + 4;
    EXPECT_RESULT(filter->Analyze(0, &chain.key), QRW_E_CANCELLED);
    EXPECT_TRUE(IsAnalyzed(filter));
}

TEST_F(NoiseReduction, ResetAnalysisKnowsThreeContents)
{
    Chain chain = Wire(filter, Noise(kMono, 3000, kHiss));
    for (const u32 tag : {1u, 2u}) {
        for (const u32 mode : {0u, 1u, 2u, 3u}) {
            const QRW_CONTENTKEY key{GUID_NULL, QRW_CONTENTFLAG_AUDIO, mode, tag};
            ASSERT_OK(filter->Analyze(0, &key));
            ASSERT_OK(filter->ResetAnalysis());
            // Only tag 2 with modes 0, 1 and 2 is forgotten; tag 1 in every mode tried, and tag 2
            // with mode 3, survive.
            EXPECT_EQ(IsAnalyzed(filter, key), tag != 2 || mode == 3) << tag << ", " << mode;
        }
    }
}

TEST_F(NoiseReduction, CopyFromTakesSectionsAloneAndOnlyFromAnotherOfItsClass)
{
    const Ref<Filter> other = Create(CLSID_NoiseReduction);
    const Ref<IQRW_Filter> stranger = Create(CLSID_Normalize);
    Chain otherChain = Wire(other, Steps({{100, 0.5f}, {3000, 0.001f}}));
    // Set before the analysis, since a change of level discards a result. It must not travel with
    // the section.
    ASSERT_OK(other->SetQuietLevel(2.0));
    ASSERT_OK(other->Analyze(0, &kAudioContent));
    Chain chain = Wire(filter, ToneInHiss(kMono));
    ASSERT_OK(filter->Analyze(0, &kAudioContent));

    EXPECT_RESULT(filter->CopyFrom(nullptr), E_POINTER);
    EXPECT_RESULT(filter->CopyFrom(reinterpret_cast<Filter*>(stranger.Get())), E_INVALIDARG);
    for (const bool answersNothing : {false, true}) {
        Impostor impostor(answersNothing);
        EXPECT_RESULT(filter->CopyFrom(reinterpret_cast<Filter*>(static_cast<IUnknown*>(&impostor))), E_INVALIDARG);
    }
    EXPECT_OK(filter->CopyFrom(filter.Get()));
    EXPECT_TRUE(IsAnalyzed(filter));

    ASSERT_OK(filter->CopyFrom(other.Get()));
    EXPECT_FALSE(IsAnalyzed(filter));
    EXPECT_TRUE(IsAnalyzed(other));
    EXPECT_EQ(Get(filter, &Filter::GetQuietLevel), 1.0);
    // The copied section shows when no search replaces it.
    Listen(*filter)->cancelAt = 1;
    EXPECT_RESULT(chain.Fill(0, 0).result, QRW_E_CANCELLED);
    // The filter's own clip would have given a section from frame 0, so a start at 100 can only
    // come from the other filter.
    EXPECT_EQ(LearntRange(chain), Range(100, 2048));
}

TEST_F(NoiseReduction, TwoFiltersCopyFromEachOtherWhileOneRenders)
{
    const Ref<Filter> other = Create(CLSID_NoiseReduction);
    Chain chain = Wire(filter, Noise(kMono, 3000, kHiss));
    const auto copy = [](Filter* to, Filter* from) {
        for (int i = 0; i < 200; ++i) {
            EXPECT_OK(to->CopyFrom(from));
            IsAnalyzed(from);
        }
    };
    // The copies run in opposite directions, so a copy that held its own lock while waiting for
    // the other's could hang. The threads are declared after the chain and both filters'
    // references, and so are joined before the raw pointers can go stale.
    const std::jthread there(copy, filter.Get(), other.Get()), back(copy, other.Get(), filter.Get());
    // Only the length is checked, because the sections in use depend on how the threads
    // interleave.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(chain.Render(1000).Frames(), 3000);
}

} // namespace
