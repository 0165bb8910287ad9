// Host threads that use one chain of filters at once. A fault shows as a hang, as something left held or lost from a
// saved state, or to the thread sanitizer.
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ActiveClasses.h"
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

// Two threads of a host read one filter at once, each through a gate of its own and with a content key of its own. With
// synchronisation off nothing but the filter itself keeps the two requests apart.
class TwoReaders : public ActiveClassTest, public testing::WithParamInterface<ActiveClass> {
protected:
    TwoReaders() : ActiveClassTest({.synchronize = false, .strict = true})
    {
        for (IQRW_Filter* gate : {gate1.Get(), gate2.Get()})
            EXPECT_OK(SetSetting(*gate, SETTING_Filter_Enabled, BOOL(FALSE)));
        chain2.key.Tag = 1;
    }

    /// Runs `work` for each chain on a thread of its own, `rounds` times over.
    template <class Work>
    void AtOnce(int rounds, Work work)
    {
        const auto loop = [&](Chain& chain) {
            for (int round = 0; round < rounds; ++round)
                work(chain);
        };
        const std::jthread threads[] = {std::jthread(loop, std::ref(chain1)), std::jthread(loop, std::ref(chain2))};
    }

    const ActiveClass& active = GetParam();
    const Ref<IQRW_Filter_Effect> filter = CreateActive(active);
    const Ref<IQRW_Filter> gate1 = Create(CLSID_NoiseGate);
    const Ref<IQRW_Filter> gate2 = Create(CLSID_NoiseGate);
    Chain chain1 = Wire({filter, gate1}, BusyClip(kStereo, 4000));
    Chain chain2 = Wire({filter, gate2}, BusyClip(kStereo, 4000));
};
INSTANTIATE_TEST_SUITE_P(All, TwoReaders, testing::ValuesIn(ActiveFilters()), EachActiveClass::Name);

TEST_P(TwoReaders, EachRendersWhatItWouldAlone)
{
    MemoryClip alone, again;
    ASSERT_OK(chain1.TryRender(&alone, 1024));
    ASSERT_OK(chain1.TryRender(&again, 1024));
    // Where renders one after another already differ, as the noise reduction's do, only failures and faults can show.
    const bool repeats = SameAudio(again, alone);
    std::atomic<int> failed = 0, differ = 0;
    AtOnce(200, [&](Chain& chain) {
        MemoryClip out;
        if (FAILED(chain.TryRender(&out, 1024)))
            ++failed;
        else if (!SameAudio(out, alone))
            ++differ;
    });
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(!repeats || differ == 0) << differ << " renders differ";
}

TEST_P(TwoReaders, EachNegotiatesOneType)
{
    std::atomic<int> bad = 0;
    AtOnce(10000, [&](Chain& chain) {
        const Negotiation negotiated = chain.Negotiate();
        bad += FAILED(negotiated.result) || negotiated.types.size() != 1;
    });
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
