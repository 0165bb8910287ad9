// Hosts that meet the module from several sides at once: listeners that change each other's filters, two filters that
// read one content through one filter upstream while their listeners and the source call back in, and ten threads over
// such a diamond. A hang ends the program through the watchdog; a call answered with what the contract does not allow
// fails the test.
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ActiveClasses.h"
#include "tests/support/Rendezvous.h"
#include "tests/support/ThreadOutcomes.h"
#include "tests/support/Watchdog.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

using namespace StandIn;
using namespace std::chrono_literals;

namespace {

thread_local bool t_inListener = false;

/// From inside each event, calls what it is given, but not from inside a call that it made itself.
class Caller final : public FilterSink {
public:
    using Hook = std::function<HRESULT(IQRW_Filter& sender)>;
    Caller(Ledger& ledger, Outcomes& outcomes) : FilterSink(ledger), m_outcomes(outcomes) {}

    HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32) override
    {
        ++changes;
        Run("a change listener's call", onModify, *sender);
        return S_OK;
    }
    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR*, u32, u32, BOOL*) override
    {
        ++statuses;
        Run("a status listener's call", onStatus, *sender);
        return S_OK;
    }

    Hook onModify, onStatus;
    std::atomic<int> changes = 0, statuses = 0;

private:
    void Run(std::string_view what, const Hook& hook, IQRW_Filter& sender)
    {
        if (!hook || t_inListener)
            return;
        t_inListener = true;
        m_outcomes.Note(what, hook(sender), true);
        t_inListener = false;
    }
    Outcomes& m_outcomes;
};

class Hostile : public ActiveClassTest, public testing::WithParamInterface<bool> {
protected:
    Hostile() : ActiveClassTest({.synchronize = GetParam(), .strict = true}) {}

    HRESULT RenderOnce(IQRW_Filter& filter, u32 tag) { return RenderInARun(host, filter, tag); }

    /// A source, a filter `upstream` over it, and a gate and a fade-in that both read that filter.
    struct Fork {
        Ref<IQRW_Filter> up, d1, d2;
        Ref<ClipSource> source;
    };

    Fork MakeFork(std::string_view upstream)
    {
        Fork fork{CreateActive<IQRW_Filter>(Active(upstream)), CreateActive<IQRW_Filter>(Active("gate")),
                  CreateActive<IQRW_Filter>(Active("fade-in"))};
        fork.source = WireFork(host, *fork.up, *fork.d1, *fork.d2);
        return fork;
    }

    /// A gate over a source, and beside it a fade-in over a source of its own.
    struct TwoChains {
        Ref<IQRW_Filter> gate;
        Ref<ClipSource> source;
        Ref<IQRW_Filter> other;
        Ref<ClipSource> otherSource;
    };

    TwoChains MakeTwoChains()
    {
        const auto newSource = [&] {
            return Make<ClipSource>(host, std::make_shared<MemoryClip>(BusyClip(kStereo, 3000)));
        };
        TwoChains chains{CreateActive<IQRW_Filter>(Active("gate")), newSource(),
                         CreateActive<IQRW_Filter>(Active("fade-in")), newSource()};
        EXPECT_OK(chains.gate->SetInputObject(0, chains.source.Get()));
        EXPECT_OK(chains.other->SetInputObject(0, chains.otherSource.Get()));
        return chains;
    }

    Outcomes outcomes;
};
INSTANTIATE_TEST_SUITE_P(Sync, Hostile, testing::Bool(), [](const auto& row) { return row.param ? "On" : "Off"; });

std::string Name(const char* what, bool sync)
{
    return std::string(what) + (sync ? ", sync on" : ", sync off");
}

// A: two filters whose change listeners each set the other filter, while two threads set one each.
TEST_P(Hostile, CrossSettingListeners)
{
    const Ref<IQRW_Filter> x = CreateActive<IQRW_Filter>(Active("gate"));
    const Ref<IQRW_Filter> y = CreateActive<IQRW_Filter>(Active("fade-in"));
    const auto onX = Make<Caller>(ledger, outcomes), onY = Make<Caller>(ledger, outcomes);
    std::atomic<int> flip = 0;
    onX->onModify = [&](IQRW_Filter&) { return SetSetting(*y, SETTING_Filter_Enabled, BOOL(++flip % 2)); };
    onY->onModify = [&](IQRW_Filter&) { return SetSetting(*x, SETTING_Filter_Enabled, BOOL(++flip % 2)); };
    ASSERT_OK(x->AddNotify(onX.Get()));
    ASSERT_OK(y->AddNotify(onY.Get()));
    {
        const Watchdog watchdog(Name("cross-setting listeners", GetParam()));
        Latch start(2);
        const auto setting = [&](IQRW_Filter& filter) {
            start.ArriveAndWait();
            for (int round = 0; round < 2000; ++round)
                outcomes.Note("a setter", SetSetting(filter, SETTING_Filter_Enabled, BOOL(round % 2)));
        };
        std::jthread one(setting, std::ref(*x)), two(setting, std::ref(*y));
    }
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(x->RemoveNotify(onX.Get()));
    EXPECT_OK(y->RemoveNotify(onY.Get()));
}

// B: a diamond, both branches render the same content at once; a status listener on one branch calls it.
class Diamond : public Hostile {};
INSTANTIATE_TEST_SUITE_P(Sync, Diamond, testing::Bool(), [](const auto& row) { return row.param ? "On" : "Off"; });

TEST_P(Diamond, SameContentBothBranchesStatusListenerCallsItsSender)
{
    for (const int call : {0, 1, 2}) {
        SCOPED_TRACE(call);
        const Fork fork = MakeFork("normalize");
        ASSERT_FALSE(HasFailure());
        const auto& [up, d1, d2, source] = fork;
        const auto caller = Make<Caller>(ledger, outcomes);
        caller->onStatus = [&, call](IQRW_Filter& sender) -> HRESULT {
            if (call == 0) {
                BOOL enabled = FALSE;
                u32 size = 0;
                return sender.GetSettingData(&SETTING_Filter_Enabled, &enabled, sizeof enabled, &size);
            }
            if (call == 1)
                return SetSetting(sender, SETTING_Filter_Enabled, BOOL(TRUE));
            Ref<IQRW_DebugSynchronizedObject> debug;
            QRW_RETURN_IF_FAILED(debug.Query(sender));
            return debug->ClearStatus();
        };
        ASSERT_OK(d1->AddNotify(caller.Get()));
        {
            const Watchdog watchdog(Name("diamond, same content", GetParam()));
            Barrier round(2);
            const auto rendering = [&](IQRW_Filter& filter) {
                for (u32 render = 0; render < 60; ++render) {
                    round.ArriveAndWait();
                    outcomes.Note("a render", RenderOnce(filter, render));
                }
            };
            std::jthread one(rendering, std::ref(*d1)), two(rendering, std::ref(*d2));
        }
        ExpectTheForkEnded(host, outcomes, *d1, *caller, *source, {d2.Get(), d1.Get(), up.Get()});
    }
}

// C: a diamond over a source that, inside its fills, announces a change (or sets a filter of the chain), while two
// threads render the two branches, same content or not.
TEST_P(Diamond, SourceAnnouncesOrSetsWhileBothBranchesRender)
{
    for (const char* upName : {"gate", "normalize"}) {
        for (const int call : {0, 1}) {
            for (const bool sameContent : {true, false}) {
                const std::string label =
                    std::string(upName) + (call ? " setter" : " announce") + (sameContent ? " same" : " own");
                SCOPED_TRACE(label);
                const Fork fork = MakeFork(upName);
                ASSERT_FALSE(HasFailure());
                const auto& [up, d1, d2, source] = fork;
                std::atomic<int> fills = 0;
                source->Intercept([&, call](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
                    if (kind != QRW_REQUEST_FILL || ++fills % 3 != 0)
                        return std::nullopt;
                    const HRESULT result = call == 0 ? source->Announce(QRW_CHANGE_CONTENT)
                                                     : SetSetting(*d1, SETTING_Filter_Enabled, BOOL(TRUE));
                    outcomes.Note(call == 0 ? "a source's announcement" : "a source's setter", result, true);
                    return std::nullopt;
                });
                {
                    const Watchdog watchdog(Name("diamond, source calls", GetParam()));
                    Barrier round(2);
                    const auto rendering = [&](IQRW_Filter& filter, u32 first) {
                        for (u32 render = 0; render < 40; ++render) {
                            round.ArriveAndWait();
                            outcomes.Note("a render", RenderOnce(filter, sameContent ? render : first + 2 * render));
                        }
                    };
                    std::jthread one(rendering, std::ref(*d1), 0u), two(rendering, std::ref(*d2), 1u);
                }
                source->Intercept(nullptr);
                EXPECT_EQ(outcomes.Unexpected(), "");
                EXPECT_EQ(host.HeldObjects(), 0);
                EXPECT_EQ(source->Count().begins, source->Count().ends);
                for (IQRW_Filter* filter : {d2.Get(), d1.Get(), up.Get()})
                    EXPECT_OK(filter->SetInputObject(0, nullptr));
            }
        }
    }
}

// D: rewiring a filter onto an input that another thread is analysing, while a third sets it; no run on the rewired
// filter, and renders without BeginProcess on a third filter.
TEST_P(Hostile, RewireOntoAnInputUnderAnalysisAndRenderWithoutARun)
{
    const Ref<IQRW_Filter> up = CreateActive<IQRW_Filter>(Active("normalize"));
    const Ref<IQRW_Filter> d1 = CreateActive<IQRW_Filter>(Active("gate"));
    const Ref<IQRW_Filter> d2 = CreateActive<IQRW_Filter>(Active("fade-in"));
    const Ref<IQRW_Filter> d3 = CreateActive<IQRW_Filter>(Active("dc-offset"));
    const auto source = Make<ClipSource>(host, std::make_shared<MemoryClip>(BusyClip(kStereo, 8000)));
    ASSERT_OK(up->SetInputObject(0, source.Get()));
    ASSERT_OK(d1->SetInputObject(0, up.Get()));
    ASSERT_OK(d3->SetInputObject(0, up.Get()));
    const auto caller = Make<Caller>(ledger, outcomes);
    caller->onStatus = [&](IQRW_Filter& sender) { return SetSetting(sender, SETTING_Filter_Enabled, BOOL(TRUE)); };
    ASSERT_OK(d2->AddNotify(caller.Get()));
    std::atomic<bool> done = false;
    {
        const Watchdog watchdog(Name("rewire onto analysed input", GetParam()));
        std::jthread renderer([&] {
            for (u32 render = 0; render < 60; ++render)
                outcomes.Note("a render", RenderOnce(*d1, render));
            done = true;
        });
        std::jthread rewire([&] {
            while (!done) {
                outcomes.Note("SetInputObject", d2->SetInputObject(0, up.Get()));
                outcomes.Note("SetInputObject", d2->SetInputObject(0, nullptr));
            }
        });
        std::jthread run([&] {
            while (!done) {
                const ProcessingRun open(*d2);
                outcomes.Note("BeginProcess", open.Result());
            }
        });
        std::jthread bare([&] {
            // No BeginProcess: the requests may fail, but must not hang.
            while (!done) {
                QRW_CONTENTKEY key = kAudioContent;
                key.Tag = 999;
                Reader reader(host, *d3, {.blockFrames = 1000, .key = key});
                if (SUCCEEDED(reader.Negotiate())) {
                    std::vector<float> samples(std::size_t(reader.Type().frameCount) *
                                               ChannelCount(reader.Type().channelMask));
                    reader.Read(samples);
                }
            }
        });
        std::jthread set([&] {
            for (int round = 0; !done; ++round)
                outcomes.Note(
                    "a setter",
                    SetNumber(*up, Active("normalize").Class().FindSetting(Active("normalize").values[0].setting)->key,
                              Active("normalize").values[0].value / double(1 + round % 2)));
        });
    }
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(d2->RemoveNotify(caller.Get()));
    EXPECT_EQ(source->Count().begins, source->Count().ends);
    for (IQRW_Filter* filter : {d3.Get(), d2.Get(), d1.Get(), up.Get()})
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

// E: ten threads over a diamond with the same content: render both branches, set, save and load, add/remove
// listeners, rewire, begin and end runs, clear status; status listener on d1 sets d1, change listener on up sets d2.
TEST_P(Hostile, TenThreadsOverADiamond)
{
    constexpr int kSteps = 60;
    constexpr std::string_view kNames[] = {"normalize", "gate", "fade-in"};
    std::array<Ref<IQRW_Filter>, 3> filters;
    std::array<SavedState, 3> saved;
    for (std::size_t index = 0; index < filters.size(); ++index) {
        filters[index] = CreateActive<IQRW_Filter>(Active(kNames[index]));
        Ref<IQRW_Persistent> persistent;
        ASSERT_OK(persistent.Query(*filters[index]));
        saved[index] = Save(*persistent);
    }
    const Ref<IQRW_Filter>&up = filters[0], &d1 = filters[1], &d2 = filters[2];
    const auto source = Make<ClipSource>(host, std::make_shared<MemoryClip>(BusyClip(kStereo, 8000)));
    ASSERT_OK(up->SetInputObject(0, source.Get()));
    ASSERT_OK(d1->SetInputObject(0, up.Get()));
    ASSERT_OK(d2->SetInputObject(0, up.Get()));
    const auto statusCaller = Make<Caller>(ledger, outcomes), changeCaller = Make<Caller>(ledger, outcomes);
    statusCaller->onStatus = [&](IQRW_Filter& sender) {
        return SetSetting(sender, SETTING_Filter_Enabled, BOOL(TRUE));
    };
    changeCaller->onModify = [&](IQRW_Filter&) { return SetSetting(*d2, SETTING_Filter_Enabled, BOOL(TRUE)); };
    ASSERT_OK(d1->AddNotify(statusCaller.Get()));
    ASSERT_OK(up->AddNotify(changeCaller.Get()));
    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*d1));

    std::atomic<int> others = 8;
    const auto rendering = [&](IQRW_Filter& filter) {
        for (u32 render = 0; render < 2 || others > 0; ++render)
            outcomes.Note("a render", RenderOnce(filter, render / 2));
    };
    const auto working = [&](std::string_view call, u32 seed, auto step) {
        return [&others, call, seed, step, this] {
            std::minstd_rand random(seed);
            for (int round = 0; round < kSteps; ++round)
                outcomes.Note(call, step(random, round));
            --others;
        };
    };
    const auto below = [](std::minstd_rand& random, std::size_t count) { return std::size_t(random() / 16 % count); };
    const auto setting = [&](std::minstd_rand& random, int round) {
        const std::size_t index = below(random, filters.size());
        const ActiveClass& active = Active(kNames[index]);
        const ActiveClass::Value& value = active.values[below(random, active.values.size())];
        return SetNumber(*filters[index], active.Class().FindSetting(value.setting)->key,
                         value.value / double(1 + round % 2));
    };
    const auto loading = [&](std::minstd_rand& random, int) {
        const std::size_t index = below(random, filters.size());
        Ref<IQRW_Persistent> persistent;
        QRW_RETURN_IF_FAILED(persistent.Query(*filters[index]));
        SavedState state;
        QRW_RETURN_IF_FAILED(SaveState(ledger, *persistent, state));
        return Load(*persistent, saved[index]);
    };
    const auto listening = [&](std::minstd_rand& random, int) {
        IQRW_Filter& filter = *filters[below(random, filters.size())];
        const auto listener = Make<FilterRecorder>(ledger);
        QRW_RETURN_IF_FAILED(filter.AddNotify(listener.Get()));
        std::this_thread::yield();
        return filter.RemoveNotify(listener.Get());
    };
    const auto rewiring = [&](std::minstd_rand&, int round) {
        if (round % 2 != 0)
            return d2->SetInputObject(0, up.Get());
        const Ref<IQRW_Filter> between = Create(CLSID_NoiseGate);
        QRW_RETURN_IF_FAILED(between->SetInputObject(0, up.Get()));
        return d2->SetInputObject(0, between.Get());
    };
    const auto running = [&](std::minstd_rand& random, int) {
        const ProcessingRun run(*filters[below(random, filters.size())]);
        std::this_thread::yield();
        return run.Result();
    };
    const auto clearing = [&](std::minstd_rand&, int) { return debug->ClearStatus(); };
    {
        const Watchdog watchdog(Name("ten threads over a diamond", GetParam()), 60s);
        const std::jthread threads[] = {
            std::jthread(rendering, std::ref(*d1)),           std::jthread(rendering, std::ref(*d2)),
            std::jthread(working("a setter", 1, setting)),    std::jthread(working("a setter", 2, setting)),
            std::jthread(working("a load", 3, loading)),      std::jthread(working("a listener", 4, listening)),
            std::jthread(working("a rewiring", 5, rewiring)), std::jthread(working("ClearStatus", 6, clearing)),
            std::jthread(working("a run", 7, running)),       std::jthread(working("a run", 8, running)),
        };
    }
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(d1->RemoveNotify(statusCaller.Get()));
    EXPECT_OK(up->RemoveNotify(changeCaller.Get()));
    Ref<IQRW_Filter> input;
    EXPECT_OK(d2->GetInputObject(0, input.Put()));
    EXPECT_EQ(input.Get(), up.Get());
    EXPECT_EQ(source->Count().begins, source->Count().ends);
    EXPECT_EQ(source->Count().listeners, 1);
    for (const Ref<IQRW_Filter>& filter : filters)
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

// F: eight threads over a fork and a spare filter beside it, all over one source that, inside its fills, sets a filter
// of the chain, clears its status or announces a change, while listeners set what they hear from. Four threads render,
// two set, one moves a branch between the fork and the spare, and one adds and drops listeners.
//
// Moving the branch holds its modification while it ends the old input's run, and a fill's call holds the request's
// locks while it asks for a filter of the chain; when each waits for the other, the host's synchroniser refuses one of
// them as a possible deadlock, which the contract allows it to, and the refused rewiring leaves the branch as it was.
TEST_P(Hostile, EightThreadsOverAForkWhoseSourceCallsBack)
{
    for (const char* upName : {"normalize", "level"}) {
        SCOPED_TRACE(upName);
        const Fork fork = MakeFork(upName);
        ASSERT_FALSE(HasFailure());
        const auto& [up, d1, d2, source] = fork;
        const Ref<IQRW_Filter> spare = CreateActive<IQRW_Filter>(Active("dc-offset"));
        ASSERT_OK(spare->SetInputObject(0, source.Get()));
        const Ref<IQRW_Filter> all[] = {up, d1, d2, spare};
        thread_local bool t_inFill = false;
        std::atomic<int> fills = 0, heard = 0;
        source->Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
            if ((kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL || t_inFill)
                return std::nullopt;
            t_inFill = true;
            const int fill = fills++;
            IQRW_Filter& target = *all[fill % 4];
            Ref<IQRW_DebugSynchronizedObject> debug;
            if (fill % 3 == 0)
                outcomes.Note("a source's setter", SetSetting(target, SETTING_Filter_Enabled, BOOL(TRUE)), true);
            else if (fill % 3 == 1 && SUCCEEDED(debug.Query(target)))
                outcomes.Note("a source's ClearStatus", debug->ClearStatus(), true);
            else
                outcomes.Note("a source's announcement", source->Announce(QRW_CHANGE_CONTENT), true);
            t_inFill = false;
            return std::nullopt;
        });
        const auto caller = Make<Caller>(ledger, outcomes);
        caller->onStatus = caller->onModify = [&](IQRW_Filter& sender) {
            const int n = heard++;
            return SetSetting(n % 2 ? sender : *all[n % 4], SETTING_Filter_Enabled, BOOL(TRUE));
        };
        ASSERT_OK(up->AddNotify(caller.Get()));
        ASSERT_OK(d1->AddNotify(caller.Get()));
        {
            const Watchdog watchdog(Name("eight threads over a calling source", GetParam()));
            Latch start(8);
            const auto rendering = [&](IQRW_Filter& filter, u32 first) {
                start.ArriveAndWait();
                for (u32 render = 0; render < 12; ++render)
                    outcomes.Note("a render", RenderOnce(filter, first + 4 * render));
            };
            const auto setting = [&](u32 seed) {
                start.ArriveAndWait();
                std::minstd_rand random(seed);
                for (int round = 0; round < 200; ++round)
                    outcomes.Note("a setter", SetSetting(*all[random() / 16 % 4], SETTING_Filter_Enabled, BOOL(TRUE)));
            };
            const auto rewiring = [&] {
                start.ArriveAndWait();
                for (int round = 0; round < 100; ++round)
                    outcomes.Note("a rewiring", d2->SetInputObject(0, round % 2 ? spare.Get() : up.Get()), true);
            };
            const auto listening = [&] {
                start.ArriveAndWait();
                for (int round = 0; round < 200; ++round) {
                    const auto listener = Make<Caller>(ledger, outcomes);
                    listener->onStatus = [](IQRW_Filter& sender) {
                        Ref<IQRW_DebugSynchronizedObject> debug;
                        QRW_RETURN_IF_FAILED(debug.Query(sender));
                        return debug->ClearStatus();
                    };
                    outcomes.Note("AddNotify", d2->AddNotify(listener.Get()));
                    outcomes.Note("RemoveNotify", d2->RemoveNotify(listener.Get()));
                }
            };
            const std::jthread threads[] = {
                std::jthread(rendering, std::ref(*d1), 0u),
                std::jthread(rendering, std::ref(*d2), 1u),
                std::jthread(rendering, std::ref(*up), 2u),
                std::jthread(rendering, std::ref(*spare), 3u),
                std::jthread(setting, 1u),
                std::jthread(setting, 2u),
                std::jthread(rewiring),
                std::jthread(listening),
            };
        }
        source->Intercept(nullptr);
        EXPECT_GT(fills.load(), 0);
        EXPECT_OK(d2->SetInputObject(0, up.Get()));
        EXPECT_OK(up->RemoveNotify(caller.Get()));
        EXPECT_OK(spare->SetInputObject(0, nullptr));
        ExpectTheForkEnded(host, outcomes, *d1, *caller, *source, {d2.Get(), d1.Get(), up.Get()});
    }
}

} // namespace

namespace {

// A host whose source is itself a player may render, begin or end another chain from inside a fill of this one. That
// chain shares nothing with the request, so nothing there may refuse.
TEST_P(Hostile, ASourceMayRenderAChainBesideItsOwnFromInsideAFill)
{
    const auto [gate, source, other, otherSource] = MakeTwoChains();
    ASSERT_FALSE(HasFailure());
    HRESULT rendered = E_UNEXPECTED, begun = E_UNEXPECTED, ended = E_UNEXPECTED;
    source->Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
        if ((kind & QRW_REQUEST_KIND_MASK) == QRW_REQUEST_FILL && rendered == E_UNEXPECTED) {
            rendered = RenderOnce(*other, 0);
            begun = other->BeginProcess();
            ended = SUCCEEDED(begun) ? other->EndProcess() : begun;
        }
        return std::nullopt;
    });
    EXPECT_OK(RenderOnce(*gate, 0));
    source->Intercept(nullptr);
    EXPECT_OK(rendered);
    EXPECT_OK(begun);
    EXPECT_OK(ended);
    EXPECT_EQ(host.HeldObjects(), 0);
    for (IQRW_Filter* filter : {gate.Get(), other.Get()})
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

// Such a source's last EndProcess on the chain beside may find another thread reading that filter, which keeps the
// serving thread from its write lock. The run must still end whole: its inputs ended once, and begun again by the
// next run.
TEST_P(Hostile, ASourceEndsTheLastRunOfAFilterThatAnotherThreadReads)
{
    const auto [gate, source, other, otherSource] = MakeTwoChains();
    ASSERT_FALSE(HasFailure());
    std::atomic<int> runs = 0;
    source->Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
        if ((kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL)
            return std::nullopt;
        // A first run waits for the requests under way, so from inside a request it may be refused at once.
        const HRESULT begun = other->BeginProcess();
        outcomes.Note("a source's BeginProcess", begun, true);
        if (SUCCEEDED(begun)) {
            outcomes.Note("a source's EndProcess", other->EndProcess());
            ++runs;
        }
        return std::nullopt;
    });
    {
        const Watchdog watchdog(Name("a source ends a run beside its chain", GetParam()));
        std::atomic<bool> done = false;
        const std::jthread reader([&] {
            while (!done) {
                Ref<IQRW_Filter> input;
                outcomes.Note("GetInputObject", other->GetInputObject(0, input.Put()));
            }
        });
        for (u32 render = 0; render < 200; ++render)
            outcomes.Note("a render", RenderOnce(*gate, render));
        done = true;
    }
    source->Intercept(nullptr);
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(otherSource->Count().begins, runs.load());
    EXPECT_EQ(otherSource->Count().ends, runs.load());
    EXPECT_EQ(host.HeldObjects(), 0);
    for (IQRW_Filter* filter : {gate.Get(), other.Get()})
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

} // namespace
