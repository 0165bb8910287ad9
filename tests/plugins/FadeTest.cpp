/*
 * Checks the gain that the two fades put on constant signals against values worked out from their
 * curve. A test sets the fade lengths first, wires the fixture's filters behind a generated source
 * and then renders or fills chosen frames. Failing locks, other x87 precisions and changed type
 * offers show when a block is touched and how the end of the fade-out is found.
 */
#include "base/ExtendedPrecision.h"
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/FadeOut.h"
#include "tests/support/ModuleTest.h"

#include <cmath>

namespace {

/// A frame is a millisecond at this rate.
constexpr i32 kRate = 1000;

class Fade : public ModuleTest {
protected:
    Ref<IQRW_Filter_Effect_AudioFadeIn> fadeIn = Create(CLSID_FadeIn);
    Ref<IQRW_Filter_Effect_AudioFadeOut> fadeOut = Create(CLSID_FadeOut);
};

TEST_F(Fade, BothFollowTheirCurveAcrossBlocksAndAfterASeek)
{
    ASSERT_OK(fadeIn->SetFadeLength(16));
    ASSERT_OK(fadeOut->SetFadeLength(32));
    for (const auto& [layout, exponent] : {std::pair{kMono, 1.0}, {kStereo, 2.0}, {kSurround, 0.5}}) {
        ASSERT_OK(fadeIn->SetCurveExponent(exponent));
        ASSERT_OK(fadeOut->SetCurveExponent(exponent));
        // The lowest of the fade-in ramp, full level and the fade-out ramp counts, and the power
        // is taken after that. Frame 8 gives 8 / 16 = 0.5, so exponent 2 leaves 0.5 * 0.25 =
        // 0.125.
        const MemoryClip expected = Generate(layout.At(kRate), 100, [power = exponent](i64 frame, int) {
            return 0.5 * std::pow(std::min({frame / 16.0, 1.0, (100 - frame) / 32.0}), power);
        });
        Chain chain = Wire({fadeIn, fadeOut}, Constant(layout.At(kRate), 100, 0.5f));
        EXPECT_TRUE(SameAudio(chain.Render(7), expected));
        EXPECT_TRUE(SameAudio(chain.Read(10, 70), Slice(expected, 10, 70)));
    }
}

TEST_F(Fade, BlocksOutsideTheFadeComeBackWithoutBeingLocked)
{
    // Every lock of a buffer is made to fail, so a block that comes back whole was never locked.
    ASSERT_OK(fadeIn->SetFadeLength(16));
    ASSERT_OK(fadeOut->SetFadeLength(32)); // From frame 68 of 100.
    Chain in = Wire(fadeIn, Constant(kMono.At(kRate), 100, 0.5f));
    Chain out = Wire(fadeOut, Constant(kMono.At(kRate), 100, 0.5f));
    ledger.FailCall("Lock");
    EXPECT_TRUE(SameAudio(in.Fill(16, 84).audio, Constant(kMono.At(kRate), 84, 0.5f)));
    EXPECT_TRUE(SameAudio(out.Fill(0, 67).audio, Constant(kMono.At(kRate), 67, 0.5f)));
    EXPECT_EQ(ledger.FailedCall(), "");

    // Frame 15 still has a gain of 15 / 16, so this block needs its lock and uses up the failure
    // armed above. It has to be armed again for the fade-out.
    EXPECT_RESULT(in.Fill(15, 2).result, StandIn::Ledger::kInjectedFailure);
    ledger.FailCall("Lock");
    EXPECT_RESULT(out.Fill(60, 10).result, StandIn::Ledger::kInjectedFailure);
}

TEST_F(Fade, AFadeOutLongerThanTheContentStartsBelowFullLevel)
{
    ASSERT_OK(fadeOut->SetFadeLength(4));
    // The ramp is counted back from the end: 2 / 4, then 1 / 4.
    EXPECT_TRUE(
        SameAudio(Render(fadeOut, Constant(kMono.At(kRate), 2, 1.0f)), Samples(kMono.At(kRate), {0.5f, 0.25f})));
}

TEST_F(Fade, TheFadeOutEndsOnTheSameFrameWhateverTheThreadsPrecision)
{
    // The double nearest to 0.3 s lies just below it. Only with 64 bits does that show in the product, which makes the
    // end frame 299 and not 300.
    ASSERT_OK(fadeOut->SetFadeLength(4));
    for (const u16 control : {0x037F, 0x027F, 0x007F}) {
        const Corvane::Base::X87ControlScope hostMode(control);
        Chain chain = Wire(fadeOut, Constant(kMono.At(kRate), 300, 1.0f));
        // An end at frame 300 would give 3 / 4 here instead of 2 / 4.
        EXPECT_EQ(chain.Fill(297, 1).audio.At(0), (299 - 297) / 4.0f);
        EXPECT_EQ(Corvane::Base::GetX87ControlWord(), control);
    }
}

TEST_F(Fade, TheFadeOutEndsWithTheLongestTypeAsLastAsked)
{
    ASSERT_OK(fadeOut->SetFadeLength(500));
    Chain chain = Wire(fadeOut, Constant(kMono.At(kRate), 1000, 1.0f));
    const auto gainAt750 = [&] { return chain.Fill(750, 1).audio.At(0); };
    EXPECT_EQ(gainAt750(), 0.5f);

    using StandIn::FloatType;
    // The longest type is the one that lasts longest in seconds: 9000 / 8000 = 1.125 s beats 1 s,
    // and a rate of 0 must not upset the choice. The gain at 0.75 s then becomes (1.125 - 0.75) /
    // 0.5 = 0.75.
    chain.Source().Offer({FloatType(QRW_CHANNELS_MONO, kRate, 1000), FloatType(QRW_CHANNELS_MONO, 8000, 9000),
                          FloatType(QRW_CHANNELS_MONO, 0, 5)});
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    // A content change keeps the end at 1 s, so the gain stays (1 - 0.75) / 0.5.
    EXPECT_EQ(gainAt750(), 0.5f);
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_STRUCTURE));
    EXPECT_EQ(gainAt750(), 0.75f) << "the end is now at 9000 / 8000 s";
}

} // namespace
