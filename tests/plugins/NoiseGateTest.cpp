/*
 * Checks a gate that mutes each channel once it has been quiet for longer than the hold time.
 * Generated clips are rendered and compared sample by sample, first for the exact frames of
 * closing and opening, then for what keeps or drops the closed state between requests.
 */
#include "qrw/classes/NoiseGate.h"

#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;

namespace {

constexpr float kQuiet = 0.0099f;

class NoiseGate : public ModuleTest {
protected:
    Ref<IQRW_Filter_Effect_AudioNoiseGate> filter = Create(CLSID_NoiseGate);
};

TEST_F(NoiseGate, EachChannelClosesAfterTheHoldTimeAndOpensAtTheThreshold)
{
    // Channel c is quiet but for frame 500 + c. The default hold time of 10 ms is 480 frames.
    const auto input = [](i64 frame, int channel) { return frame == 500 + channel ? -0.01f : kQuiet; };
    const auto gated = [&](i64 frame, int channel) {
        // The quiet run is counted from the start or from the loud frame. In channel 0, frame 479
        // has a run of 480 and still sounds, frame 480 is muted, and after frame 500 the gate
        // closes again at 981.
        const i64 quietRun = frame < 500 + channel ? frame + 1 : frame - (500 + channel);
        return quietRun > 480 ? 0.0f : input(frame, channel);
    };
    for (const Layout layout : {kMono, kStereo, kSurround})
        EXPECT_TRUE(SameAudio(Render(filter, Generate(layout, 1100, input), 97), Generate(layout, 1100, gated)));
}

TEST_F(NoiseGate, StaysClosedIntoANewRunButOpensOnASeekOrAReset)
{
    ASSERT_OK(filter->SetHoldTime(1.0));
    Chain chain = Wire(filter, Constant(kMono.At(1000), 100, kQuiet));
    EXPECT_THAT(chain.Fill(0, 2).audio.samples, ElementsAre(kQuiet, 0.0f));
    chain.NewRun();
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    EXPECT_THAT(chain.Fill(2, 2).audio.samples, ElementsAre(0.0f, 0.0f));
    EXPECT_THAT(chain.Fill(50, 2).audio.samples, ElementsAre(kQuiet, 0.0f));
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_STRUCTURE));
    EXPECT_THAT(chain.Fill(52, 2).audio.samples, ElementsAre(kQuiet, 0.0f));
}

TEST_F(NoiseGate, AGateThatHasClosedStaysClosedWhenTheHoldGrows)
{
    // At 1000 Hz a hold time of 100 ms is 100 frames, and then 500.
    ASSERT_OK(filter->SetHoldTime(100.0));
    Chain chain = Wire(filter, Constant(kMono.At(1000), 1000, kQuiet));
    const std::vector<float> first = chain.Fill(0, 200).audio.samples;
    EXPECT_THAT(std::span(first).first(100), Each(kQuiet));
    EXPECT_THAT(std::span(first).last(100), Each(0.0f));
    ASSERT_OK(filter->SetHoldTime(500.0));
    // At frame 200 the quiet run is 201, well under the new 500, so only a remembered closed state
    // keeps the output mute.
    EXPECT_THAT(chain.Fill(200, 200).audio.samples, Each(0.0f));
}

} // namespace
