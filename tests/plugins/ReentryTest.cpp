// Hosts that call the module back from inside its own calls, threads that each hold one end of a chain, and an input
// that keeps a filter's listener after the filter has gone. A hang is the fault to catch: each case runs on a thread of
// its own, and one that has not finished in time ends the program, since a waiting thread can be neither joined nor
// left behind.
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ModuleTest.h"
#include "tests/support/Watchdog.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using StandIn::Make;

namespace {

void FinishesInTime(const std::string& what, const std::function<void()>& work, std::chrono::seconds limit = 10s)
{
    const Watchdog watchdog(what, limit);
    work();
}

/// Hears everything and, from inside each event, makes the calls that it is given.
class Meddler final : public StandIn::FilterSink {
public:
    using FilterSink::FilterSink;
    using Hook = std::function<void(IQRW_Filter& sender)>;

    HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32) override
    {
        ++changes;
        if (onModify)
            std::exchange(onModify, nullptr)(*sender);
        return S_OK;
    }

    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR*, u32, u32, BOOL*) override
    {
        ++statuses;
        if (onStatus)
            std::exchange(onStatus, nullptr)(*sender);
        return S_OK;
    }

    /// Each runs once, at the next event of its kind.
    Hook onModify;
    Hook onStatus;
    std::atomic<int> changes = 0;
    std::atomic<int> statuses = 0;
};

/// A source that keeps every listener, since it refuses to remove any, and calls them when it is told to.
class KeepingSource final : public StandIn::BareFilter {
public:
    using BareFilter::BareFilter;

    HRESULT Announce(u32 changeMask)
    {
        for (const auto& listener : m_listeners)
            QRW_RETURN_IF_FAILED(TellOfChange(*listener, changeMask));
        return S_OK;
    }

    HRESULT SendStatus()
    {
        BOOL cancel = FALSE;
        for (const auto& listener : m_listeners)
            QRW_RETURN_IF_FAILED(listener->OnStatus(this, u"late", 4, QRW_STATUS_PROGRESS, &cancel));
        return S_OK;
    }

    HRESULT AskToDetach()
    {
        for (const auto& listener : std::vector(m_listeners))
            listener->OnDetach(this);
        return S_OK;
    }

    void Forget() { m_listeners.clear(); }

    HRESULT QRW_CALL LockWithToken(u32, u32) override { return S_OK; }
    HRESULT QRW_CALL UnlockWithKey(u32) override { return S_OK; }
    HRESULT QRW_CALL AddNotify(IQRW_FilterNotify* listener) override
    {
        m_listeners.emplace_back(listener);
        return S_OK;
    }
    HRESULT QRW_CALL RemoveNotify(IQRW_FilterNotify*) override { return E_FAIL; }
    HRESULT QRW_CALL BeginProcess() override { return S_OK; }
    HRESULT QRW_CALL EndProcess() override { return S_OK; }
    HRESULT QRW_CALL Process(IQRW_ProcessRequest*, u32) override { return QRW_E_NO_SOURCE; }

private:
    std::vector<Ref<IQRW_FilterNotify>> m_listeners;
};

/// With the host's synchronisation on and off.
class Reentry : public ModuleTest, public testing::WithParamInterface<bool> {
protected:
    Reentry() : ModuleTest({.synchronize = GetParam(), .strict = true}) {}

    /// A class that fills in place, one that keeps running state, and one that analyses at the first fill.
    std::vector<std::pair<std::string, Ref<IQRW_Filter>>> Classes()
    {
        return {{"fade-in", Create(CLSID_FadeIn)},
                {"gate", Create(CLSID_NoiseGate)},
                {"normalize", Create(CLSID_Normalize)}};
    }

    Ref<Meddler> Meddle(IQRW_Filter& filter)
    {
        auto meddler = Make<Meddler>(ledger);
        EXPECT_OK(filter.AddNotify(meddler.Get()));
        return meddler;
    }

    static BOOL Enabled(IQRW_Filter& filter) { return GetSetting<BOOL>(filter, SETTING_Filter_Enabled); }
    static HRESULT Enable(IQRW_Filter& filter, BOOL enabled)
    {
        return SetSetting(filter, SETTING_Filter_Enabled, enabled);
    }
};

INSTANTIATE_TEST_SUITE_P(Synchronised, Reentry, testing::Bool());

TEST_P(Reentry, ASourceMayAnnounceAChangeOrCallASetterWhileItServes)
{
    for (const auto& [name, filter] : Classes()) {
        for (const u32 served : {QRW_REQUEST_FILL, QRW_REQUEST_NEGOTIATE}) {
            for (const bool setter : {false, true}) {
                const std::string what = name + (served == QRW_REQUEST_FILL ? ", fill" : ", negotiation") +
                                         (setter ? ", setter" : ", announcement");
                SCOPED_TRACE(what);
                ASSERT_OK(Enable(*filter, TRUE));
                Chain chain = Wire(filter, Constant(kMono, 1000, 0.5f));
                const auto heard = Listen(*filter);
                HRESULT called = E_UNEXPECTED;
                chain.Source().Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
                    if (kind == served && called == E_UNEXPECTED)
                        called = setter ? Enable(*filter, FALSE) : chain.Source().Announce(QRW_CHANGE_STRUCTURE);
                    return std::nullopt;
                });
                FinishesInTime(what, [&] {
                    if (served == QRW_REQUEST_FILL)
                        EXPECT_OK(chain.Fill(0, 100).result);
                    else
                        EXPECT_OK(chain.Negotiate().result);
                });
                if (setter) {
                    // Done, or refused and nothing changed.
                    EXPECT_EQ(Enabled(*filter), FAILED(called) ? TRUE : FALSE) << std::hex << u32(called);
                } else {
                    EXPECT_OK(called);
                    const std::vector<u32> changes = heard->TakeChanges();
                    ASSERT_EQ(changes.size(), 1u);
                    EXPECT_EQ(changes[0] & QRW_CHANGE_STRUCTURE, QRW_CHANGE_STRUCTURE);
                }
                chain.Source().Intercept(nullptr);
                EXPECT_OK(filter->RemoveNotify(heard.Get()));
                EXPECT_OK(filter->SetInputObject(0, nullptr));
            }
        }
    }
}

TEST_P(Reentry, AChangeAnnouncedDuringAnAnalysisIsMeasuredAnewByTheNextRequest)
{
    const Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
    Chain chain = Wire(filter, Constant(kMono, 1000, 0.5f));
    const auto framesReadBy = [&](bool announce) {
        bool announced = !announce;
        chain.Source().Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
            if (kind == QRW_REQUEST_FILL && !std::exchange(announced, true)) {
                EXPECT_OK(chain.Source().Announce(QRW_CHANGE_STRUCTURE));
            }
            return std::nullopt;
        });
        const i64 before = chain.Source().Count().framesRead;
        FinishesInTime("a fill", [&] { EXPECT_OK(chain.Fill(0, 1).result); });
        return chain.Source().Count().framesRead - before;
    };
    // The first fill measures the whole content, the next reads only its frame.
    const i64 measured = framesReadBy(true);
    EXPECT_EQ(framesReadBy(false), measured);
    EXPECT_EQ(framesReadBy(false), 1);
}

TEST_P(Reentry, AStatusListenerMayClearTheStatusOrDisableTheFilterDuringTheAnalysis)
{
    const Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
    Chain chain = Wire(filter, Constant(kMono, 49152, 0.5f));
    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*filter));
    // At the first fill, and when the host asks for the analysis itself.
    for (const bool analyze : {false, true}) {
        for (const bool disable : {false, true}) {
            SCOPED_TRACE(std::string(analyze ? "analysis" : "fill") + (disable ? ", disabling" : ", clearing"));
            ASSERT_OK(Enable(*filter, TRUE));
            const auto meddler = Meddle(*filter);
            HRESULT called = E_UNEXPECTED;
            meddler->onStatus = [&](IQRW_Filter& sender) {
                called = disable ? Enable(sender, FALSE) : debug->ClearStatus();
            };
            FinishesInTime("a status listener", [&] {
                if (analyze)
                    filter->Analyze(0, &kAudioContent);
                else
                    chain.Fill(0, 1);
            });
            EXPECT_NE(called, E_UNEXPECTED);
            if (disable) {
                EXPECT_EQ(Enabled(*filter), FAILED(called) ? TRUE : FALSE) << std::hex << u32(called);
            }
            EXPECT_OK(filter->RemoveNotify(meddler.Get()));
            chain.NewRun();
        }
    }
}

TEST_P(Reentry, AListenerMayRemoveItselfAndAddAnotherFromInsideAnEvent)
{
    const Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
    Chain chain = Wire(filter, Constant(kMono, 49152, 0.5f));
    for (const bool status : {false, true}) {
        SCOPED_TRACE(status ? "status" : "change");
        const auto leaver = Meddle(*filter);
        const auto newcomer = Make<Meddler>(ledger);
        (status ? leaver->onStatus : leaver->onModify) = [&](IQRW_Filter& sender) {
            EXPECT_OK(sender.RemoveNotify(leaver.Get()));
            EXPECT_OK(sender.AddNotify(newcomer.Get()));
        };
        FinishesInTime("events", [&] {
            if (status) {
                // The pass reports 0, 33, 66 and 100 %, and then clears its status.
                chain.Fill(0, 1);
            } else {
                EXPECT_OK(filter->SetTargetPeak(51.0));
                EXPECT_OK(filter->SetTargetPeak(52.0));
            }
        });
        EXPECT_EQ(status ? leaver->statuses.load() : leaver->changes.load(), 1);
        EXPECT_EQ(status ? newcomer->statuses.load() : newcomer->changes.load(), status ? 4 : 1);
        EXPECT_OK(filter->RemoveNotify(newcomer.Get()));
        chain.NewRun();
    }
}

TEST_P(Reentry, RewiringAFilterWhileItsInputChangesOnAnotherThreadEnds)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    const Ref<IQRW_Filter_Effect_AudioNoiseGate> gate = Create(CLSID_NoiseGate);
    Chain chain = Wire({fade, gate}, Constant(kMono, 20000, 0.25f));
    const auto heard = Listen(*gate);
    for (const bool release : {false, true}) {
        std::atomic<bool> going = true;
        FinishesInTime(
            release ? "releasing" : "rewiring",
            [&] {
                // Whatever they answer, a render and a listener that come and go must not stop the others either.
                const std::jthread others[] = {std::jthread([&] {
                                                   for (int round = 0; going; ++round)
                                                       fade->SetFadeLength(round % 50);
                                               }),
                                               std::jthread([&] {
                                                   while (going)
                                                       chain.TryRender(nullptr, 1024);
                                               }),
                                               std::jthread([&] {
                                                   while (going) {
                                                       const auto listener = Listen(*fade);
                                                       fade->RemoveNotify(listener.Get());
                                                   }
                                               })};
                const auto end = std::chrono::steady_clock::now() + 1s;
                while (std::chrono::steady_clock::now() < end) {
                    if (release) {
                        // The last reference finalises the filter, which lets go of its input.
                        const Ref<IQRW_Filter> reader = Create(CLSID_NoiseGate);
                        reader->SetInputObject(0, fade.Get());
                    } else {
                        gate->SetInputObject(0, nullptr);
                        gate->SetInputObject(0, fade.Get());
                    }
                }
                going = false;
            },
            30s);
    }
    EXPECT_EQ(host.HeldObjects(), 0);
    ASSERT_OK(gate->SetInputObject(0, fade.Get()));
    heard->TakeChanges();
    ASSERT_OK(fade->SetFadeLength(77));
    EXPECT_EQ(heard->TakeChanges().size(), 1u);
    EXPECT_EQ(chain.Source().Count().listeners, 1);
}

TEST_P(Reentry, ADownstreamListenerMayCallUpstreamFromInsideAnEventThatItsInputBroughtAbout)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    const Ref<IQRW_Filter_Effect_AudioNoiseGate> gate = Create(CLSID_NoiseGate);
    const auto other = Make<Meddler>(ledger);
    const std::pair<std::string, std::function<HRESULT()>> calls[] = {
        {"adding a listener upstream", [&] { return fade->AddNotify(other.Get()); }},
        {"removing a listener upstream", [&] { return fade->RemoveNotify(other.Get()); }},
        {"rewiring away from the input", [&] { return gate->SetInputObject(0, nullptr); }},
    };
    for (i32 round = 0; const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        ASSERT_OK(gate->SetInputObject(0, fade.Get()));
        const auto meddler = Meddle(*gate);
        HRESULT called = E_UNEXPECTED;
        meddler->onModify = [&](IQRW_Filter&) { called = call(); };
        FinishesInTime(what, [&] { EXPECT_OK(fade->SetFadeLength(33 + round++)); });
        EXPECT_OK(called);
        EXPECT_OK(gate->RemoveNotify(meddler.Get()));
    }
}

TEST_P(Reentry, AListenerMayReleaseTheLastReferenceOfAFilterFromInsideAChangeOfItsInput)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    Ref<IQRW_Filter> gate = Create(CLSID_NoiseGate);
    ASSERT_OK(gate->SetInputObject(0, fade.Get()));
    const auto meddler = Meddle(*gate);
    // The filter goes away while the change is still on its way back out through it.
    meddler->onModify = [&](IQRW_Filter&) { gate.Reset(); };
    FinishesInTime("a release", [&] { EXPECT_OK(fade->SetFadeLength(33)); });
    EXPECT_FALSE(gate);
    EXPECT_EQ(meddler->changes.load(), 1);
    // The input no longer has the filter as a listener, and announces to nobody.
    EXPECT_OK(fade->SetFadeLength(34));
    EXPECT_EQ(meddler->changes.load(), 1);
}

TEST_P(Reentry, AFilterMayGoWhileAnotherThreadIsInsideItsListener)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    Ref<IQRW_Filter> gate = Create(CLSID_NoiseGate);
    ASSERT_OK(gate->SetInputObject(0, fade.Get()));
    const auto meddler = Meddle(*gate);
    std::promise<void> inside;
    std::promise<void> released;
    bool releasedMeanwhile = false;
    meddler->onModify = [&](IQRW_Filter&) {
        inside.set_value();
        // Bounded, since with synchronisation on the release must wait for this thread's modification to end.
        releasedMeanwhile = released.get_future().wait_for(3s) == std::future_status::ready;
    };
    FinishesInTime("a release beside a change", [&] {
        auto changing = std::async(std::launch::async, [&] { return fade->SetFadeLength(33); });
        inside.get_future().wait();
        gate.Reset();
        released.set_value();
        EXPECT_OK(changing.get());
    });
    if (!GetParam()) {
        EXPECT_TRUE(releasedMeanwhile);
    }
    EXPECT_OK(fade->SetFadeLength(34));
    EXPECT_EQ(meddler->changes.load(), 1);
}

TEST_P(Reentry, AnInputThatAsksForAFilterWhileItGoesDoesNotGetItBack)
{
    Chain chain = Wire(Ref<IQRW_Filter>(Create(CLSID_FadeIn)), Constant(kMono, 1000, 0.5f));
    chain.EndRun();
    FinishesInTime(
        "changes beside releases",
        [&] {
            // The source asks each listener for its object as it announces; a filter whose last reference is going
            // at that moment must not be handed back, or the source would hold it past its deletion.
            std::atomic<bool> going = true;
            std::jthread announcing([&] {
                while (going)
                    chain.Source().Announce(QRW_CHANGE_STRUCTURE);
            });
            for (const auto end = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < end;) {
                const Ref<IQRW_Filter> gate = Create(CLSID_NoiseGate);
                EXPECT_OK(gate->SetInputObject(0, &chain.Source()));
            }
            going = false;
        },
        30s);
}

/// Counts its calls, and those that arrive while another is still running.
class OverlapCounter final : public StandIn::FilterSink {
public:
    using FilterSink::FilterSink;

    HRESULT QRW_CALL OnModify(IQRW_Filter*, u32 changeMask) override
    {
        overlaps += inFlight++ > 0;
        // Long enough for a delivery on another thread to arrive meanwhile, if one can.
        std::this_thread::sleep_for(50us);
        heardMasks |= changeMask;
        ++changes;
        --inFlight;
        return S_OK;
    }

    std::atomic<int> inFlight = 0;
    std::atomic<int> overlaps = 0;
    std::atomic<int> changes = 0;
    std::atomic<u32> heardMasks = 0;
};

TEST_P(Reentry, TheChangesOfOneFilterAreDeliveredOneAtATime)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    const auto heard = Listen(*fade);
    const auto counter = Make<OverlapCounter>(ledger);
    ASSERT_OK(fade->AddNotify(counter.Get()));
    constexpr int kRounds = 500;
    std::atomic<int> changed = 0;
    FinishesInTime("two setters", [&] {
        // Each thread's values are its own, so that every call changes the setting.
        const auto setting = [&](i32 first) {
            for (int round = 0; round < kRounds; ++round)
                changed += fade->SetFadeLength(first + 2 * (round % 100)) == S_OK;
        };
        std::jthread one(setting, 1);
        std::jthread two(setting, 2);
    });
    EXPECT_EQ(changed.load(), 2 * kRounds);
    EXPECT_EQ(counter->overlaps.load(), 0);
    // Changes that meet inside one modification are heard as one, but none is lost, and the listeners agree.
    const std::vector<u32> recorded = heard->TakeChanges();
    EXPECT_EQ(int(recorded.size()), counter->changes.load());
    EXPECT_GE(counter->changes.load(), 1);
    EXPECT_LE(counter->changes.load(), 2 * kRounds);
    u32 announced = 0;
    for (const u32 mask : recorded)
        announced |= mask;
    EXPECT_NE(announced, 0u);
    EXPECT_EQ(counter->heardMasks.load(), announced);
    EXPECT_OK(fade->RemoveNotify(counter.Get()));
}

TEST_P(Reentry, AnInputThatKeepsTheListenerOfAFilterThatHasGoneReachesNothing)
{
    const auto source = Make<KeepingSource>(ledger);
    {
        const Ref<IQRW_Filter> gate = Create(CLSID_NoiseGate);
        ASSERT_OK(gate->SetInputObject(0, source.Get()));
        EXPECT_RESULT(gate->SetInputObject(0, nullptr), E_FAIL);
    }
    EXPECT_OK(source->Announce(QRW_CHANGE_STRUCTURE));
    EXPECT_OK(source->SendStatus());
    EXPECT_OK(source->AskToDetach());
    source->Forget();
}

} // namespace

namespace {

/// Hears a filter's first change and, from inside it, changes another filter after a while.
class CrossSetter final : public StandIn::FilterSink {
public:
    using FilterSink::FilterSink;

    HRESULT QRW_CALL OnModify(IQRW_Filter*, u32) override
    {
        if (++changes == 1) {
            inside.set_value();
            std::this_thread::sleep_for(300ms);
            crossed = other->SetFadeLength(33);
        }
        return S_OK;
    }

    std::atomic<int> changes = 0;
    std::promise<void> inside;
    IQRW_Filter_Effect_AudioFadeIn* other = nullptr;
    HRESULT crossed = E_UNEXPECTED;
};

// A fade-in reads another. One thread changes the reader, whose listener changes the source from inside that delivery;
// meanwhile another thread changes the source, whose delivery reaches the reader while the first thread delivers its
// changes. Each thread is then delivering what the other would wait for.
TEST_P(Reentry, TwoThreadsWhoseDeliveriesMeetEachOtherBothEnd)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> source = Create(CLSID_FadeIn), reader = Create(CLSID_FadeIn);
    ASSERT_OK(reader->SetInputObject(0, source.Get()));
    const auto cross = Make<CrossSetter>(ledger);
    cross->other = source.Get();
    ASSERT_OK(reader->AddNotify(cross.Get()));
    HRESULT first = E_UNEXPECTED, second = E_UNEXPECTED;
    FinishesInTime("deliveries that meet", [&] {
        std::jthread reading([&] { second = reader->SetFadeLength(5); });
        cross->inside.get_future().wait();
        first = source->SetFadeLength(7);
    });
    EXPECT_OK(first);
    EXPECT_OK(second);
    // With synchronisation on, the host may turn the listener's change down while the other modification runs.
    if (!GetParam()) {
        EXPECT_OK(cross->crossed);
    }
    EXPECT_OK(reader->RemoveNotify(cross.Get()));
    EXPECT_OK(reader->SetInputObject(0, nullptr));
}

} // namespace
