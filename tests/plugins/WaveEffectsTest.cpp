/*
 * Checks two wave effects by calling them directly, outside any chain of filters. The fixture
 * creates both objects anew for each test, so settings changed in one test do not reach the next.
 * The canceller is judged by the samples it leaves in the caller's buffer, the obsolete effect by
 * its settings and the changes its listener collects.
 */
#include "qrw/classes/TimeToneObsolete.h"
#include "qrw/classes/VocalCancel.h"
#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

using namespace StandIn;
using testing::ElementsAre;

namespace {

class WaveEffects : public ModuleTest {
protected:
    Ref<IQRW_Effect_WaveEffect> canceller = Create(CLSID_VocalCancel);
    Ref<IQRW_Effect_WaveEffect_ReduceTimeTone> obsolete = Create(CLSID_TimeToneObsolete);
};

// The strict host would poison the samples if the buffer were invalidated first.
TEST_F(WaveEffects, TheCancellerSubtractsStereoChannelsAndLeavesOtherLayouts)
{
    EXPECT_THAT(Apply(*canceller, Samples(kStereo, {0.5f, 0.25f, 0.75f, 0.75f})).samples,
                ElementsAre(0.25f, -0.25f, 0.0f, 0.0f));
    for (const Layout layout : {kMono, kSurround})
        EXPECT_TRUE(SameAudio(Apply(*canceller, Ramp(layout, 4)), Ramp(layout, 4)));
}

TEST_F(WaveEffects, TheCancellerLimitsIntegersButDoesNotAskForThem)
{
    QRW_AUDIOMEDIATYPE type = FloatType(QRW_CHANNELS_STEREO, 48000, 2), out{};
    BOOL accepted = FALSE;
    EXPECT_OK(canceller->QueryOutputFormat(&type, &accepted, &out));
    EXPECT_TRUE(accepted);
    type.format = QRW_FORMAT_INT16;
    EXPECT_RESULT(canceller->QueryOutputFormat(&type, &accepted, &out), S_FALSE);
    EXPECT_TRUE(!accepted && SameStream(out, type));

    // The frames are (30000, -30000) and (3, 5). The first gives differences of 60000 and -60000,
    // which must stop at the ends of the 16-bit range instead of wrapping; the second gives -2 and
    // 2, which fit.
    i16 samples[] = {30000, -30000, 3, 5};
    const auto buffer =
        Make<MemoryBuffer>(ledger, true, BytesPerFrame(type), std::as_writable_bytes(std::span(samples)));
    ASSERT_OK(canceller->Process(&type, buffer.Get()));
    EXPECT_THAT(samples, ElementsAre(32767, -32768, -2, 2));
}

TEST_F(WaveEffects, TheCancellerRefusesARecordThatItsBufferCannotHold)
{
    const QRW_AUDIOMEDIATYPE record = FloatType(QRW_CHANNELS_STEREO, 48000, 4096);
    // The record needs 4096 * 2 floats. The first room has too few frames, the second the right
    // number of frames but half the channels, so comparing frame counts alone would let it
    // through.
    for (const QRW_AUDIOMEDIATYPE& room : {BlockOf(record, 0, 16), FloatType(QRW_CHANNELS_MONO, 48000, 4096)}) {
        std::vector<float> samples(std::size_t(room.frameCount) * ChannelCount(room.channelMask), 0.5f);
        EXPECT_RESULT(canceller->Process(&record, host.BufferOver(room, samples).Get()), QRW_E_FORMAT_MISMATCH);
        // Equal channels would cancel to 0, so a single processed frame would show here.
        EXPECT_EQ(samples, std::vector(samples.size(), 0.5f));
    }
}

TEST_F(WaveEffects, TheObsoleteEffectAnnouncesByItsStateAndProcessesNothing)
{
    const auto listener = Listen(*obsolete);
    ASSERT_OK(obsolete->SetStageCount(7));
    ASSERT_OK(obsolete->SetDuration(0));
    EXPECT_TRUE(obsolete->IsBypassed());
    ASSERT_OK(obsolete->SetFrequency(500));
    ASSERT_OK(obsolete->SetDefaults());
    EXPECT_FALSE(obsolete->IsBypassed());
    EXPECT_THAT(listener->TakeChanges(), ElementsAre(1, 3, 0, 3));
    EXPECT_RESULT(obsolete->Process(nullptr, nullptr), E_NOTIMPL);
}

} // namespace
