// Host threads that use one chain of filters at once. A fault shows as a hang, as something left held or lost from a
// saved state, or to the thread sanitizer.
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ModuleTest.h"

#include <thread>

namespace {

constexpr GUID kNote = "{5A4E0C61-3D2B-4F7A-9C18-2B6D7E0F9A13}"_guid;

class ChainThreads : public ModuleTest {
protected:
    ChainThreads()
    {
        for (IQRW_Filter* each : Filters())
            EXPECT_OK(each->SetUserData(&kNote, "note", 4));
        EXPECT_OK(gate->SetInputObject(0, fade.Get()));
        EXPECT_OK(normalize->SetInputObject(0, gate.Get()));
    }

    std::array<IQRW_Filter*, 3> Filters() const { return {fade.Get(), gate.Get(), normalize.Get()}; }

    Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    Ref<IQRW_Filter_Effect_AudioNoiseGate> gate = Create(CLSID_NoiseGate);
    Ref<IQRW_Filter_Effect_AudioNormalize> normalize = Create(CLSID_Normalize);
};

TEST_F(ChainThreads, LockingModifyingSavingAndListeningAtOnceAllFinish)
{
    constexpr int kRounds = 300;
    std::array<std::size_t, 3> records{};
    for (std::size_t index = 0; index < records.size(); ++index)
        records[index] = Save(*Filters()[index]).size();

    const auto lock = [&] {
        for (int round = 0; round < kRounds; ++round) {
            IQRW_Filter& filter = *Filters()[round % 3];
            ASSERT_OK(filter.Lock());
            EXPECT_OK(filter.Unlock());
        }
    };
    const auto modify = [&] {
        for (int round = 0; round < kRounds; ++round) {
            // A change at the source reaches both filters below it, inside the host's modification.
            ASSERT_OK(fade->SetFadeLength(round % 50));
            ASSERT_OK(gate->BeginModify());
            EXPECT_OK(gate->SetHoldTime(round % 20));
            EXPECT_OK(gate->SetUserData(&kNote, round % 2 != 0 ? "odd." : "even", 4));
            EXPECT_OK(gate->EndModify());
            EXPECT_OK(normalize->SetTargetPeak(50 + round % 50));
        }
    };
    // Each record is there in every state, whatever the others were doing at the time.
    const auto save = [&] {
        for (int round = 0; round < kRounds; ++round)
            ASSERT_EQ(Save(*Filters()[round % 3]).size(), records[round % 3]) << "round " << round;
    };
    const auto listen = [&] {
        for (int round = 0; round < kRounds; ++round) {
            IQRW_Filter& filter = *Filters()[round % 3];
            const Ref<FilterRecorder> heard = Listen(filter);
            std::this_thread::yield();
            EXPECT_OK(filter.RemoveNotify(heard.Get()));
        }
    };

    {
        const std::jthread threads[] = {std::jthread(lock), std::jthread(modify), std::jthread(save),
                                        std::jthread(save), std::jthread(listen)};
    }
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_EQ(Get(normalize, &IQRW_Filter_Effect_AudioNormalize::GetTargetPeak), 50.0 + (kRounds - 1) % 50);
}

} // namespace
