// What the three time stretchers and the pitch shift have in common.
#include "qrw/classes/PitchChange.h"
#include "qrw/classes/StretchGaussian.h"
#include "qrw/classes/StretchOverlap.h"
#include "qrw/classes/StretchWsola.h"
#include "tests/support/ActiveClasses.h"

#include <cmath>
#include <set>
#include <thread>

namespace {

// One row describes a filter in one setting, and the parameterised tests below read from it
// whatever differs between filters. `value` is what gets written to `setting`, while `tempo` and
// `pitchFactor` are what the output is then measured against.
struct Stretcher {
    const char* name;
    GUID clsid;
    GUID setting;
    double value;
    // Source frames used up per output frame. A clip of 32001 frames must come out as 32001 / 0.75
    // = 42668 frames, or at 1.5 as 21334.
    double tempo;
    // Output frequency over input frequency: 0.5 turns a tone of 400 Hz into one of 200 Hz.
    double pitchFactor;
    // A sample rate that the filter must refuse with a format mismatch. In some rows it lies far
    // below the rates that work, in others above `highestRate`.
    i32 unworkableRate;
    /// The highest that it works at.
    i32 highestRate;
    /// Whether a fresh content starts afresh even at frame 0, and so negotiates once more.
    bool restartsAtFirstBlock;
    /// Whether the host's SSE bit changes what stereo sounds like.
    bool sseInStereo;
};

// The stretchers appear once slower and once faster than the source, the pitch change once down
// and once up. Its value is in semitones, so the factor is 2^(value / 12): 2^(7 / 12) is about
// 1.4983. The names become test names, so they must be unique and hold only letters, digits or
// underscores.
constexpr Stretcher kStretchers[] = {
    {"OverlapSlow", CLSID_StretchOverlap, SETTING_StretchOverlap_Ratio, 0.75, 0.75, 1.0, 200, 768000, true, false},
    {"OverlapFast", CLSID_StretchOverlap, SETTING_StretchOverlap_Ratio, 1.5, 1.5, 1.0, 200, 768000, true, false},
    {"WsolaSlow", CLSID_StretchWsola, SETTING_StretchWsola_Tempo, 0.75, 0.75, 1.0, 384000, 192000, true, true},
    {"WsolaFast", CLSID_StretchWsola, SETTING_StretchWsola_Tempo, 1.5, 1.5, 1.0, 384000, 192000, true, true},
    {"GaussSlow", CLSID_StretchGaussian, SETTING_StretchGaussian_Ratio, 0.75, 0.75, 1.0, 4, 768000, false, false},
    {"GaussFast", CLSID_StretchGaussian, SETTING_StretchGaussian_Ratio, 1.5, 1.5, 1.0, 4, 768000, false, false},
    {"PitchOctaveDown", CLSID_PitchChange, SETTING_PitchChange_Pitch, -12.0, 1.0, 0.5, 384000, 192000, false, true},
    {"PitchFifthUp", CLSID_PitchChange, SETTING_PitchChange_Pitch, 7.0, 1.0, 1.4983, 384000, 192000, false, true},
};

constexpr i32 kRate = 8000;

/// A tone's frequency, from its rising zero crossings in the first channel.
double Hertz(const MemoryClip& clip)
{
    const std::vector<float> samples = Channel(clip, 0).samples;
    int crossings = 0;
    // A sample of exactly zero counts as having risen, and the next step then starts from a value
    // that is not negative. So -0.1, 0, 0.1 is one crossing, not two.
    for (std::size_t i = 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f;
    // Over 16000 samples at 8000 Hz one crossing more or less shifts the result by 0.5 Hz. The
    // samples must not be empty, since their number is the divisor.
    return crossings * double(kRate) / double(samples.size());
}

class Stretch : public ModuleTest, public testing::WithParamInterface<Stretcher> {
protected:
    // The members' initialisers run before this body, so the filter already exists here.
    Stretch() { EXPECT_OK(SetSetting(*filter, GetParam().setting, GetParam().value)); }

    const double tempo = GetParam().tempo;
    // 40001 divides evenly by neither 0.75 nor 1.5, so the stretched length has a fraction to
    // drop.
    const MemoryClip noise = Noise(kStereo.At(kRate), 40001);
    // All chains of a test are wired around this one object. Its settings carry over from chain to
    // chain, and what a chain gives has to be taken before the next one is wired.
    Ref<IQRW_Filter> filter = Create(GetParam().clsid);
};

INSTANTIATE_TEST_SUITE_P(All, Stretch, testing::ValuesIn(kStretchers),
                         [](const auto& test) { return test.param.name; });

TEST_P(Stretch, GivesAToneItsLengthAndPitch)
{
    for (const Layout layout : {kMono, kStereo, kSurround}) {
        Chain chain = Wire(filter, Sine(layout.At(kRate), 32001, 400.0));
        const MemoryClip output = chain.Render();
        EXPECT_EQ(output.Frames(), i64(32001 / tempo));
        EXPECT_EQ(chain.missingFrames, 0);
        // The window skips the first half second and ends at frame 20000, which still lies inside
        // the shortest output of 21334 frames.
        EXPECT_NEAR(Hertz(Slice(output, kRate / 2, 2 * kRate)), 400.0 * GetParam().pitchFactor, 2.0);
    }
}

TEST_P(Stretch, KeepsChannelsApart)
{
    const MemoryClip clip = Noise(kSurround.At(kRate), 9000);
    const MemoryClip output = Render(filter, clip);
    // A channel must sound the same inside the surround clip as when rendered alone as mono, so
    // nothing done to it may depend on its neighbours.
    for (const int channel : {0, 5})
        EXPECT_TRUE(SameAudio(Channel(output, channel), Render(filter, Channel(clip, channel))));
}

TEST_P(Stretch, DependsNeitherOnBlocksNorOnPieces)
{
    // The longest output is 40001 / 0.75, or 53334 frames, so one block of 65536 holds it all and
    // serves as the reference.
    const MemoryClip expected = Render(filter, noise, 65536);
    for (const i32 blockFrames : {1, 257}) {
        Chain chain = Wire(filter, noise);
        chain.entryBuffer = blockFrames == 1;
        chain.Source().AnswerInPiecesOf(blockFrames == 1 ? 16384 : 1001);
        EXPECT_TRUE(SameAudio(chain.Render(blockFrames), expected)) << blockFrames;
        // The total must match exactly: source frames read twice, or left unread, would change it.
        EXPECT_EQ(chain.Source().Count().framesRead, noise.Frames());
    }
}

TEST_P(Stretch, ReadsNothingForABlockThatNoBufferCanHold)
{
    Chain chain = Wire(filter, noise);
    chain.entryBuffer = false;
    // The size has to be refused before the source is asked for anything, which the count of fills
    // confirms.
    EXPECT_RESULT(chain.Fill(0, i64(1) << 40).result, E_OUTOFMEMORY);
    EXPECT_EQ(chain.Source().Count().fills, 0);
    const Answer after = chain.Fill(0, 1000);
    ASSERT_OK(after.result);
    // `after` was taken before this rewires the filter. The refused block must have left no trace,
    // so the answer equals that of a new chain.
    EXPECT_TRUE(SameAudio(after.audio, Wire(filter, noise).Read(0, 1000)));
}

TEST_P(Stretch, EndsInSilenceHoweverShortTheClip)
{
    for (const i64 frames : {0, 1}) {
        Chain chain = Wire(filter, Constant(kStereo.At(kRate), frames, 0.5f));
        const Answer answer = chain.Fill(0, 3 * kRate);
        ASSERT_OK(answer.result);
        ASSERT_EQ(answer.audio.Frames(), 3 * kRate);
        // An empty clip allows a peak of 0, which is complete silence. A single frame of 0.5 may
        // reach 0.75, which leaves room for some gain.
        EXPECT_LE(Peak(answer.audio), 0.75 * double(frames));
        EXPECT_EQ(Peak(Slice(answer.audio, 2 * kRate, kRate)), 0.0);
    }
}

TEST_P(Stretch, StartsAfreshAfterASeekOrAChange)
{
    // Frame 12000 stands for source frame 12000 * tempo, so a clip cut 6000 * tempo frames later has it at 6000.
    const i64 cut = i64(6000 * tempo);
    // At tempo 0.75 the cut is 4500. Output frame 12000 stands for source frame 9000, which is
    // frame 4500 of the cut clip and so its output frame 6000. The products are whole for every
    // tempo in the table, so both runs start on the same source frame.
    const MemoryClip expected = Wire(filter, Slice(noise, cut, noise.Frames() - cut)).Read(6000, 3000);

    Chain chain = Wire(filter, noise);
    ASSERT_OK(chain.Fill(0, 100).result);
    EXPECT_TRUE(SameAudio(chain.Read(12000, 3000), expected));

    ASSERT_OK(SetSetting(*filter, GetParam().setting, 2.0));
    // This block ends at frame 12000, where the next read begins. The position alone therefore
    // gives no reason to restart, and only the changed setting can.
    ASSERT_OK(chain.Fill(11000, 1000).result);
    ASSERT_OK(SetSetting(*filter, GetParam().setting, GetParam().value));
    EXPECT_TRUE(SameAudio(chain.Read(12000, 3000), expected));
}

TEST_P(Stretch, ReadsWithTheCallersKind)
{
    Chain chain = Wire(filter, noise);
    QRW_AUDIOMEDIATYPE block = chain.Type();
    block.frameCount = 3000;
    std::set<u32> kinds;
    chain.Source().Intercept([&kinds](IQRW_ProcessRequest&, u32 kind) {
        // The mask strips the extra bits to recognise a fill, but the whole value is recorded. The
        // set then equals the caller's kind only if every fill carried the bits 0x123 and there
        // was at least one.
        if ((kind & QRW_REQUEST_KIND_MASK) == QRW_REQUEST_FILL)
            kinds.insert(kind);
        return std::optional<HRESULT>();
    });
    ASSERT_OK(chain.Fill({block}, QRW_REQUEST_FILL | 0x123).result);
    EXPECT_EQ(kinds, std::set{QRW_REQUEST_FILL | 0x123});
}

TEST_P(Stretch, NegotiatesAgainAfterARestart)
{
    // A restart forgets the format. Three blocks in a row restart at most once, on the first.
    for (const i64 firstStart : {0, 100}) {
        Chain chain = Wire(filter, noise);
        // The blocks follow each other without a gap, so only the first can be a seek: 100, 200
        // and 300 begin away from frame 0 and then simply continue.
        for (const i64 start : {firstStart, firstStart + 100, firstStart + 200})
            ASSERT_OK(chain.Fill(start, 100).result);
        const bool restarted = firstStart != 0 || GetParam().restartsAtFirstBlock;
        EXPECT_EQ(chain.Source().Count().negotiations, restarted ? 2 : 1) << firstStart;
    }
}

TEST_P(Stretch, ReadsTheHostsSseBitWhenProcessingBeginsAndUsesItInStereoAlone)
{
    // The filter was made before any of these, so only a run that opens after the change can show it.
    const auto renderWith = [&](u32 cpuFeatures, const MemoryClip& clip) {
        EXPECT_OK(host.SetCpuFeatures(cpuFeatures));
        return Render(filter, clip);
    };
    for (const Layout layout : {kMono, kStereo}) {
        const MemoryClip clip = Noise(layout.At(kRate), 20000);
        const MemoryClip plain = renderWith(0, clip);
        const bool differs = GetParam().sseInStereo && layout.channelMask == kStereo.channelMask;
        // Exactly one of the two may be true: either the audio is the same or a difference is due.
        EXPECT_NE(bool(SameAudio(renderWith(QRW_CPU_SSE, clip), plain)), differs) << layout.channelMask;
        // Clearing the bit must bring back the first result, so the filter may not hold on to what
        // an earlier run saw.
        EXPECT_TRUE(SameAudio(renderWith(0, clip), plain));
    }
}

TEST_P(Stretch, StartsAfreshWhenTheLayoutChangesWithinARun)
{
    const MemoryClip surround = Noise(kSurround.At(kRate), 9000);
    const MemoryClip expected = Wire(filter, surround).Read(100, 3000);

    Chain chain = Wire(filter, noise);
    ASSERT_OK(chain.Fill(0, 100).result);
    // The clip is swapped behind the wired chain and the next read continues at frame 100, so the
    // new layout is the only sign that a restart is needed.
    chain.Source().SetClip(std::make_shared<MemoryClip>(surround));
    EXPECT_TRUE(SameAudio(chain.Read(100, 3000), expected));
}

TEST_P(Stretch, RecoversFromAFailedRead)
{
    const MemoryClip expected = Wire(filter, noise).Read(0, 20000);
    // The block that failed is asked for again, or was a seek and is given up.
    for (const i64 failedStart : {0, 9000}) {
        Chain chain = Wire(filter, noise);
        chain.Type();
        chain.Source().AnswerInPiecesOf(1000);
        // 20000 output frames need at least 15000 source frames, which come in pieces of 1000. The
        // third call therefore fails while the input is still incomplete.
        ledger.FailCall("Process", 3);
        EXPECT_RESULT(chain.Fill(failedStart, 20000).result, ledger.kInjectedFailure);
        // Input gathered before the failure must not leak into this block, whether it repeats the
        // failed one or goes back from frame 9000.
        EXPECT_TRUE(SameAudio(chain.Fill(0, 20000).audio, expected)) << failedStart;
    }
}

TEST_P(Stretch, TakesAnAnswerInAnyBufferButNoneThatCannotBeRead)
{
    const MemoryClip expected = Wire(filter, Constant(kMono.At(kRate), 99000, 0.25f)).Read(0, 2000);
    // The first row is a proper answer, and each of the others departs from it in a single
    // respect.
    const struct {
        i64 extraFrames;
        u32 channelMask;
        bool buffer;
        i32 framesMissingFromBuffer;
        HRESULT result;
    } answers[] = {
        {0, QRW_CHANNELS_MONO, true, 0, S_OK},
        {0, QRW_CHANNELS_MONO, false, 0, QRW_E_FORMAT_MISMATCH},
        {1, QRW_CHANNELS_MONO, true, 0, QRW_E_FORMAT_MISMATCH},
        {0, QRW_CHANNELS_STEREO, true, 0, QRW_E_FORMAT_MISMATCH},
        {0, QRW_CHANNELS_MONO, true, 1, QRW_E_FORMAT_MISMATCH},
    };
    for (const auto& answer : answers) {
        // The chain's own source holds zeros while the intercepted answers hold 0.25. Matching
        // audio therefore proves that the filter used the buffer it was handed.
        Chain chain = Wire(filter, Constant(kMono.At(kRate), 99000, 0.0f));
        chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
            if (kind != QRW_REQUEST_FILL)
                return {};
            const QRW_AUDIOMEDIATYPE* asked = nullptr;
            QRW_RETURN_IF_FAILED(request.GetEntryType(0, &asked));
            QRW_AUDIOMEDIATYPE type = *asked;
            type.frameCount += answer.extraFrames;
            type.channelMask = answer.channelMask;
            Ref<StandIn::MemoryBuffer> buffer;
            if (answer.buffer) {
                // The buffer is sized from the altered type. With an extra frame, buffer and type
                // agree with each other but not with the request; in the last row the type is as
                // asked and the buffer is one frame short.
                QRW_RETURN_IF_FAILED(
                    StandIn::Create<StandIn::MemoryBuffer>(buffer.Put(), ledger, true, StandIn::BytesPerFrame(type),
                                                           i32(type.frameCount) - answer.framesMissingFromBuffer));
                std::ranges::fill(buffer->Floats(), 0.25f);
            }
            // In the row without a buffer this passes null, so the source reports success but
            // delivers no audio.
            return request.SetResult(&type, buffer.Get());
        });
        const Answer filled = chain.Fill(0, 2000);
        ASSERT_RESULT(filled.result, answer.result);
        if (SUCCEEDED(answer.result)) {
            EXPECT_TRUE(SameAudio(filled.audio, expected));
        }
    }
}

TEST_P(Stretch, WorksUpToItsHighestRate)
{
    // A second, for whole sequences and grains at that rate.
    const i32 highest = GetParam().highestRate;
    const MemoryClip output = Render(filter, Noise(kMono.At(highest), highest));
    EXPECT_EQ(output.Frames(), i64(highest / tempo));
    // Noise of amplitude 0.5 comes out near that peak, or above it through the Gaussian's gain; a run that did no work
    // would give silence.
    EXPECT_GT(Peak(output), 0.25);
    // One hertz above the limit must already be refused.
    Chain chain = Wire(filter, Noise(kStereo.At(highest + 1), 3000));
    EXPECT_RESULT(chain.TryRender(), QRW_E_FORMAT_MISMATCH);
}

TEST_P(Stretch, RefusesAFormatThatItCannotWorkEveryTime)
{
    // The highest rate that a host can name, at which the windows would take gigabytes and minutes.
    for (const Layout layout :
         {kSurround.At(GetParam().unworkableRate), kSurround.At(0x7FFFFFFF), Layout{QRW_CHANNELS_FLAG}}) {
        Chain chain = Wire(filter, noise);
        QRW_AUDIOMEDIATYPE type = noise.Type();
        type.sampleRate = layout.sampleRate;
        type.channelMask = layout.channelMask;
        // The source merely announces this type, so no clip of such a rate or layout has to exist.
        chain.Source().Offer({type});
        chain.entryBuffer = false;
        // The second attempt shows that the first left nothing behind: it must negotiate again and
        // be refused in the same way.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_RESULT(chain.Fill({type}).result, QRW_E_FORMAT_MISMATCH);
        EXPECT_EQ(chain.Source().Count().fills, 0);
        // Nothing of a failed start is kept, not even the format.
        EXPECT_EQ(chain.Source().Count().negotiations, 2);
    }
}

using HostLimits = ActiveClassTest;

// The stand-in host explains a refusal from its catalogue, so the rates written there must be where the module refuses.
TEST_F(HostLimits, AreTheRatesWhereTheModuleRefuses)
{
    const auto render = [&](const ActiveClass& active, i32 rate) {
        return Wire(CreateActive<IQRW_Filter>(active), Noise(kStereo.At(rate), 3000)).TryRender();
    };
    for (const ActiveClass& active : ActiveFilters()) {
        const StandIn::CatalogueLimits& limits = active.Class().limits;
        SCOPED_TRACE(active.name);
        // A limit of 0 means that the catalogue states none. Otherwise the rate itself must work
        // and its neighbour just outside must fail, which pins the limit to the hertz.
        if (limits.highestRate != 0) {
            EXPECT_OK(render(active, limits.highestRate));
            EXPECT_RESULT(render(active, limits.highestRate + 1), QRW_E_FORMAT_MISMATCH);
        }
        if (limits.lowestRate != 0) {
            EXPECT_OK(render(active, limits.lowestRate));
            EXPECT_RESULT(render(active, limits.lowestRate - 1), QRW_E_FORMAT_MISMATCH);
        }
    }
}

using StretchOverlap = ModuleTest;
using StretchWsola = ModuleTest;

TEST_F(StretchOverlap, SetDefaultsWaitsForARequestWithoutBlockingIt)
{
    const Ref<IQRW_Filter_Effect_AudioTimeStretchOverlap> filter = Create(CLSID_StretchOverlap);
    ASSERT_OK(filter->SetRatio(2.0));
    Chain chain = Wire(filter, Noise(kMono, 1000));
    ASSERT_OK(filter->Lock());
    std::thread setter([&] { EXPECT_OK(filter->SetDefaults()); });
    // This gives the setter time to reach its wait. If it is slower the result stays the same,
    // because the lock is already held by this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 1000 frames at the ratio of 2.0 give 500, so the defaults have not taken hold yet and the
    // waiting setter does not hold up the render.
    EXPECT_EQ(chain.Render().Frames(), 500);
    // The lock must go before the join, or the two threads would wait for each other. Afterwards
    // the default ratio leaves all 1000 frames.
    EXPECT_OK(filter->Unlock());
    setter.join();
    EXPECT_EQ(chain.Render().Frames(), 1000);
}

TEST_F(StretchOverlap, TheLastSoundSurvives)
{
    // 60 ms is less than the engines ever ask for before they go on.
    const MemoryClip clip = Join(Constant(kStereo, 24000, 0.0f), Sine(kStereo, 2880, 1000.0));
    const Ref<IQRW_Filter_Effect_AudioTimeStretchOverlap> filter = Create(CLSID_StretchOverlap);
    for (const double ratio : {0.5, 0.8, 1.25, 1.5, 2.0}) {
        ASSERT_OK(filter->SetRatio(ratio));
        // The tone at the very end is the only sound in the clip. Were it dropped the peak would
        // be 0, and were it overlapped with itself at too high a gain it would exceed 0.5.
        EXPECT_NEAR(Peak(Render(filter, clip)), 0.5, 0.01) << ratio;
    }
}

TEST_F(StretchWsola, SoundsToTheEndAtTheHighestRateAndTempo)
{
    const Ref<IQRW_Filter_Effect_AudioTimeStretchWSOLA> filter = Create(CLSID_StretchWsola);
    ASSERT_OK(filter->SetTempo(2.0));
    // A sequence takes 140 ms of input. These ends lie all over one.
    for (i64 frames = 2400; frames < 32000; frames += 2400) {
        // At 192000 Hz a sequence of 140 ms is 26880 frames. The lengths run from 2400 to 31200 in
        // steps of 12.5 ms, so the clip ends at many points within one sequence and also just past
        // it.
        const MemoryClip clip = Constant(kMono.At(192000), frames, 0.5f);
        const MemoryClip output = Render(filter, clip);
        // Even the shortest clip gives about 1200 frames, so the last 100 exist. Silence or a fade
        // at the end would pull their mean below 0.5.
        EXPECT_NEAR(Mean(Slice(output, output.Frames() - 100, 100)), 0.5, 0.01) << frames;
    }
}

} // namespace
