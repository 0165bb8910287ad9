/*
 * Feeds the filter from a source with known samples and checks the mono audio that comes out. Wire
 * joins the two into a chain, through which Render, Read, Fill and Negotiate send their requests.
 * Where the source has to answer in an unusual way, an interceptor replies in its place, and
 * returning nullopt leaves the request to the source.
 */
#include "qrw/classes/Bilingual.h"

#include "host/ProcessRequest.h"
#include "tests/support/ActiveClasses.h"

#include <gmock/gmock.h>

using namespace StandIn;
using testing::ElementsAre;

namespace {

class Bilingual : public ModuleTest {
protected:
    // In left mode just the first sample of each stereo pair comes through, which keeps the
    // expected values simple.
    Bilingual() { EXPECT_OK(filter->SetMode(QRW_BILINGUAL_MODE_LEFT)); }

    /// Has the source answer every fill with these samples, whatever layout was asked for.
    void AnswerWith(Chain& chain, MemoryClip& clip)
    {
        // The clip is captured by reference. It has to outlive the interceptor, and a test can
        // assign a new clip to it to change later answers.
        chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
            if (kind != QRW_REQUEST_FILL)
                return std::nullopt;
            const QRW_AUDIOMEDIATYPE type = clip.Type();
            return request.SetResult(&type, host.BufferOver(type, clip.samples).Get());
        });
    }

    Ref<IQRW_Filter_Effect_AudioBilingualMonoConverter> filter = Create(CLSID_Bilingual);
};

TEST_F(Bilingual, DeliversTheChosenChannel)
{
    // The stereo ramp holds 2f and 2f + 1 at frame f.
    const std::pair<i32, double> cases[] = {
        {QRW_BILINGUAL_MODE_LEFT, 0.0}, {QRW_BILINGUAL_MODE_RIGHT, 1.0}, {QRW_BILINGUAL_MODE_MIX, 0.5}, {7, 0.0}};
    // Frame 3 holds 6 and 7, so left gives 6, right 7 and the mix 6.5. Mode 7 is accepted and acts
    // like left.
    for (const auto& [mode, offset] : cases) {
        ASSERT_OK(filter->SetMode(mode));
        const MemoryClip expected = Generate(kMono, 20, [add = offset](i64 frame, int) { return 2.0 * frame + add; });
        Chain chain = Wire(filter, Ramp(kStereo, 20));
        EXPECT_TRUE(SameAudio(chain.Render(7), expected));
        // With no buffer in the entry there is nowhere of the caller's to write, so the answer
        // must bring its own.
        chain.entryBuffer = false;
        EXPECT_TRUE(SameAudio(chain.Read(5, 10), Slice(expected, 5, 10)));
    }
}

TEST_F(Bilingual, OffersMonoForEachTypeThatCanBeStereo)
{
    QRW_AUDIOMEDIATYPE free = FloatType(kSurround.channelMask, 8000, 1);
    free.flags = 0;
    Chain chain = Wire(filter, Ramp(kStereo, 1));
    // The mono type is dropped. The last type has no fixed layout, so it can be stereo despite its
    // surround mask, and it comes back as mono with the layout fixed.
    chain.Source().Offer({FloatType(QRW_CHANNELS_STEREO, 48000, 1), FloatType(QRW_CHANNELS_MONO, 44100, 1), free});
    const std::vector<QRW_AUDIOMEDIATYPE> types = chain.Negotiate().types;
    ASSERT_EQ(types.size(), 2u);
    EXPECT_TRUE(SameStream(types[0], FloatType(QRW_CHANNELS_MONO, 48000, 1)));
    EXPECT_TRUE(SameStream(types[1], FloatType(QRW_CHANNELS_MONO, 8000, 1)));
    EXPECT_EQ(u32{types[1].flags}, QRW_MEDIAFLAG_LAYOUT_FIXED);
}

TEST_F(Bilingual, AnswersTheEntryThatTheSourceServed)
{
    Chain chain = Wire(filter, Ramp(kStereo, 4));
    QRW_AUDIOMEDIATYPE served = FloatType(QRW_CHANNELS_MONO, 48000, 2);
    served.requesterWords[0] = 77;
    // The third entry alone is both mono and at the source's rate, so its tag of 77 must come
    // back. Samples 0 and 2 are the left channel of frames 0 and 1.
    const Answer answer =
        chain.Fill({FloatType(QRW_CHANNELS_STEREO, 48000, 2), FloatType(QRW_CHANNELS_MONO, 8000, 1), served});
    EXPECT_THAT(answer.audio.samples, ElementsAre(0.0f, 2.0f));
    EXPECT_EQ(u32{answer.type.requesterWords[0]}, 77u);
    EXPECT_RESULT(chain.Fill({FloatType(QRW_CHANNELS_STEREO, 48000, 2)}).result, QRW_E_FORMAT_MISMATCH);
}

TEST_F(Bilingual, HandsOnAMonoAnswerAndRefusesAnyOtherLayout)
{
    MemoryClip clip = Samples(kMono, {0.5f, 0.25f});
    Chain chain = Wire(filter, clip);
    AnswerWith(chain, clip);
    for (const bool entryBuffer : {true, false}) {
        chain.entryBuffer = entryBuffer;
        EXPECT_THAT(chain.Fill(0, 2).audio.samples, ElementsAre(0.5f, 0.25f));
    }
    clip = Ramp(kSurround, 2);
    EXPECT_RESULT(chain.Fill(0, 2).result, QRW_E_FORMAT_MISMATCH);
}

TEST_F(Bilingual, WritesOnlyIntoAnEntryThatItAskedFor)
{
    Chain chain = Wire(filter, BusyClip(kStereo, 6000));
    QRW_AUDIOMEDIATYPE mono = BlockOf(chain.Type(), 0, 2048);
    mono.channelMask = QRW_CHANNELS_MONO;
    QRW_AUDIOMEDIATYPE integers = mono;
    integers.format = QRW_FORMAT_INT16;
    // Entry 0 is never forwarded; the source's answer names, by its index word, the entry that it is for.
    struct Case {
        const char* why;
        QRW_AUDIOMEDIATYPE type;
        Ref<MemoryBuffer> buffer;
        u32 named;
        HRESULT result;
    };
    const Case cases[] = {
        {"an entry whose buffer holds 16 frames", mono, Make<MemoryBuffer>(ledger, true, 4u, 16), 0,
         QRW_E_FORMAT_MISMATCH},
        {"a 16-bit entry", integers, Make<MemoryBuffer>(ledger, true, 2u, 2048), 0, QRW_E_FORMAT_MISMATCH},
        {"the entry that was asked for", integers, Make<MemoryBuffer>(ledger, true, 2u, 2048), 1, S_OK},
    };
    for (const Case& named : cases) {
        SCOPED_TRACE(named.why);
        chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
            if (kind != QRW_REQUEST_FILL)
                return std::nullopt;
            // Index 0 here is the first entry that the filter forwarded, which stands for entry 1
            // of the outer request.
            const QRW_AUDIOMEDIATYPE* entry = nullptr;
            Ref<IQRW_MemoryBuffer> ignored;
            QRW_RETURN_IF_FAILED(request.GetEntry(0, &entry, ignored.Put()));
            QRW_AUDIOMEDIATYPE answer = *entry;
            // Replaces the index word that came with the entry, so that the answer claims to
            // belong to the entry under test.
            answer.requesterWords[0] = named.named;
            const auto buffer = Make<MemoryBuffer>(ledger, true, BytesPerFrame(answer), i32(answer.frameCount));
            std::ranges::fill(buffer->Floats(), 0.5f);
            return request.SetResult(&answer, buffer.Get());
        });
        // A marker: 0.25 that survives shows that a refused answer wrote nothing, while 0.5 shows
        // that an accepted one arrived.
        std::vector<float> asked(2048, 0.25f);
        const auto request = Make<ProcessRequest>(ledger);
        request->SetAssociatedObject(Make<AssociatedObject>(ledger).Get());
        ASSERT_OK(request->SetDescriptor(&kAudioContent));
        ASSERT_OK(request->AddEntry(&named.type, named.buffer.Get()));
        ASSERT_OK(request->AddEntry(&mono, host.BufferOver(mono, asked).Get()));
        std::ranges::fill(named.buffer->Bytes(), std::byte{0x11});
        EXPECT_RESULT(filter->Process(request.Get(), QRW_REQUEST_FILL), named.result);
        EXPECT_TRUE(std::ranges::all_of(named.buffer->Bytes(), [](std::byte byte) { return byte == std::byte{0x11}; }));
        EXPECT_EQ(asked, std::vector(2048, named.result == S_OK ? 0.5f : 0.25f));
    }
    // The interceptor refers to the cases, which are destroyed before the chain, so it is removed
    // while they still exist.
    chain.Source().Intercept(nullptr);
}

} // namespace
