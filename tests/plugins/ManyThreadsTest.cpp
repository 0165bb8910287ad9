// Host threads that call the module back from inside its events while other threads render, change and rewire the
// same chains, as an editor's threads do. A hang ends the program through the watchdog; a call answered with what the
// contract does not allow, a lost input or something left held fails the test.
#include "qrw/classes/DCOffset.h"
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/Leveling.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/NoiseReduction.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ActiveClasses.h"
#include "tests/support/Rendezvous.h"
#include "tests/support/ThreadOutcomes.h"
#include "tests/support/Watchdog.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <thread>

using namespace StandIn;
using namespace std::chrono_literals;

namespace {

/// Hears status texts and, from inside each, calls the filter that sent it: reads its enable flag, or flips it.
class StatusCaller final : public FilterSink {
public:
    enum class Call { kNothing, kRead, kFlip };

    StatusCaller(Ledger& ledger, Call call, Outcomes& outcomes) : FilterSink(ledger), m_call(call), m_outcomes(outcomes)
    {
    }

    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR*, u32, u32, BOOL*) override
    {
        const int heard = ++statuses;
        if (m_call == Call::kRead) {
            BOOL enabled = FALSE;
            u32 size = 0;
            const HRESULT read = sender->GetSettingData(&SETTING_Filter_Enabled, &enabled, sizeof enabled, &size);
            m_outcomes.Note("a status listener's read", SUCCEEDED(read) && size != sizeof enabled ? E_FAIL : read,
                            true);
        } else if (m_call == Call::kFlip) {
            m_outcomes.Note("a status listener's setter", SetSetting(*sender, SETTING_Filter_Enabled, BOOL(heard % 2)),
                            true);
        }
        return S_OK;
    }

    std::atomic<int> statuses = 0;

private:
    const Call m_call;
    Outcomes& m_outcomes;
};

/// Whether this thread is inside an analysis: between the first and the last progress report of one.
thread_local bool t_analysing = false;

/// Tells the source's reads that an analysis makes from the others that the same filter makes.
class AnalysisMarker final : public ProgressSink {
public:
    using ProgressSink::ProgressSink;

    HRESULT QRW_CALL ReportProgress(u32 first, u32 second, double percent, u32 kind, BOOL* cancel) override
    {
        t_analysing = percent < 100.0;
        return ProgressSink::ReportProgress(first, second, percent, kind, cancel);
    }
};

/// Through whichever of the analysing classes' interfaces the filter has.
template <class... Analysing>
HRESULT SetProgressSinkOf(IQRW_Filter& filter, IQRW_ProgressSink* sink)
{
    HRESULT result = E_NOINTERFACE;
    const auto attempt = [&]<class I>(std::type_identity<I>) {
        Ref<I> analysing;
        if (FAILED(analysing.Query(filter)))
            return false;
        result = analysing->SetProgressSink(sink);
        return true;
    };
    (attempt(std::type_identity<Analysing>()) || ...);
    return result;
}

HRESULT SetProgressSink(IQRW_Filter& filter, IQRW_ProgressSink* sink)
{
    return SetProgressSinkOf<IQRW_Filter_Effect_AudioNormalize, IQRW_Filter_Effect_AudioAverage,
                             IQRW_Filter_Effect_AudioDCOffset, IQRW_Filter_Effect_AudioNoiseReduction>(filter, sink);
}

/// With the host's synchronisation on or off, as the test says.
class ThreadsOverChains : public ActiveClassTest {
protected:
    explicit ThreadsOverChains(bool synchronize) : ActiveClassTest({.synchronize = synchronize, .strict = true}) {}

    /// The whole content through `filter`, in a run of its own as a player makes one. Finite input must stay finite.
    HRESULT RenderOnce(IQRW_Filter& filter, u32 tag) { return RenderInARun(host, filter, tag); }

    static Ref<IQRW_Filter> InputOf(IQRW_Filter& filter)
    {
        Ref<IQRW_Filter> input;
        EXPECT_OK(filter.GetInputObject(0, input.Put()));
        return input;
    }

    /// On even rounds through a gate of its own, which the filter alone holds, so that the next round releases it; on
    /// odd ones straight back to the input.
    HRESULT Rewire(IQRW_Filter& filter, IQRW_Filter& input, int round)
    {
        if (round % 2 != 0)
            return filter.SetInputObject(0, &input);
        const Ref<IQRW_Filter> between = Create(CLSID_NoiseGate);
        QRW_RETURN_IF_FAILED(between->SetInputObject(0, &input));
        return filter.SetInputObject(0, between.Get());
    }

    /// Once the threads are done, the chain still renders.
    static void ExpectAFiniteRenderInANewRun(Chain& chain)
    {
        chain.NewRun();
        MemoryClip out;
        EXPECT_OK(chain.TryRender(&out));
        EXPECT_TRUE(std::isfinite(Peak(out)));
    }

    static std::size_t Below(std::minstd_rand& random, std::size_t count) { return std::size_t(random() / 16 % count); }

    /// One of the filters, of the classes named, gets one of its class's own values or half of it. One of a class
    /// that has no values of its own is turned on.
    static HRESULT SetAValue(std::minstd_rand& random, int round, std::span<const Ref<IQRW_Filter>> filters,
                             std::span<const std::string_view> names)
    {
        const std::size_t index = Below(random, filters.size());
        const ActiveClass& active = Active(names[index]);
        if (active.values.empty())
            return SetSetting(*filters[index], SETTING_Filter_Enabled, BOOL(TRUE));
        const ActiveClass::Value& value = active.values[Below(random, active.values.size())];
        return SetNumber(*filters[index], active.Class().FindSetting(value.setting)->key,
                         value.value / double(1 + round % 2));
    }

    /// Eight threads over normalize and the two filters that it feeds; see the tests that run it.
    void RunEightThreads(StatusCaller::Call call, const std::string& scenario);

    Outcomes outcomes;
};

/// A row of a table of scenarios, named for the test's name.
template <class Case>
struct Named {
    std::string_view name;
    Case what;

    friend void PrintTo(const Named& row, std::ostream* out) { *out << row.name; }
};

template <class Case>
std::string RowName(const testing::TestParamInfo<Named<Case>>& row)
{
    return std::string(row.param.name);
}

struct ClearingRun {
    StatusCaller::Call call;
    bool rewire;
};

class ClearingTheStatus : public ThreadsOverChains, public testing::WithParamInterface<Named<ClearingRun>> {
protected:
    ClearingTheStatus() : ThreadsOverChains(true) {}
};
INSTANTIATE_TEST_SUITE_P(
    Synchronised, ClearingTheStatus,
    testing::Values(Named<ClearingRun>{"ListenerSetsWhileRewired", {StatusCaller::Call::kFlip, true}},
                    Named<ClearingRun>{"ListenerSets", {StatusCaller::Call::kFlip, false}},
                    Named<ClearingRun>{"ListenerListensWhileRewired", {StatusCaller::Call::kNothing, true}}),
    RowName<ClearingRun>);

class SiblingRenders : public ThreadsOverChains, public testing::WithParamInterface<Named<StatusCaller::Call>> {
protected:
    SiblingRenders() : ThreadsOverChains(false) {}
};
INSTANTIATE_TEST_SUITE_P(Unsynchronised, SiblingRenders,
                         testing::Values(Named<StatusCaller::Call>{"ListenerReads", StatusCaller::Call::kRead},
                                         Named<StatusCaller::Call>{"ListenerSets", StatusCaller::Call::kFlip},
                                         Named<StatusCaller::Call>{"ListenerListens", StatusCaller::Call::kNothing}),
                         RowName<StatusCaller::Call>);

/// What the source calls, from inside each read of an analysis, on a filter of its chain.
enum class SourceCall { kNothing, kSetEnabled, kClearStatus };

struct SourceRun {
    SourceCall call;
    bool synchronize;
};

class SourceCallbacks : public ThreadsOverChains, public testing::WithParamInterface<Named<SourceRun>> {
protected:
    SourceCallbacks() : ThreadsOverChains(GetParam().what.synchronize) {}
};
INSTANTIATE_TEST_SUITE_P(
    Analyses, SourceCallbacks,
    testing::Values(Named<SourceRun>{"SynchronisedSourceSetsEnabled", {SourceCall::kSetEnabled, true}},
                    Named<SourceRun>{"SynchronisedSourceClearsStatus", {SourceCall::kClearStatus, true}},
                    Named<SourceRun>{"SynchronisedSourceOnlyServes", {SourceCall::kNothing, true}},
                    Named<SourceRun>{"UnsynchronisedSourceSetsEnabled", {SourceCall::kSetEnabled, false}},
                    Named<SourceRun>{"UnsynchronisedSourceClearsStatus", {SourceCall::kClearStatus, false}},
                    Named<SourceRun>{"UnsynchronisedSourceOnlyServes", {SourceCall::kNothing, false}}),
    RowName<SourceRun>);

class SynchronisedChains : public ThreadsOverChains {
protected:
    SynchronisedChains() : ThreadsOverChains(true) {}
};

class UnsynchronisedChains : public ThreadsOverChains {
protected:
    UnsynchronisedChains() : ThreadsOverChains(false) {}
};

class ManyThreads : public ThreadsOverChains, public testing::WithParamInterface<bool> {
public:
    static std::string Name(const testing::TestParamInfo<bool>& row) { return row.param ? "On" : "Off"; }

protected:
    ManyThreads() : ThreadsOverChains(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Synchronisation, ManyThreads, testing::Bool(), ManyThreads::Name);

// ClearStatus tells the filter's status listeners while the filter is held for the host and for writing, and one of
// them calls the filter's setter. Meanwhile another thread rewires the filter downstream, which ends and begins the
// filter's run. Without the rewiring, or with a listener that only listens, the same run is a control.
TEST_P(ClearingTheStatus, EndsWhileItsListenerCallsAndTheFilterDownstreamIsRewired)
{
    constexpr int kRounds = 200;
    constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
        {"normalize", "gate"}, {"gate", "fade-in"}, {"fade-out", "stretch-wsola"}};
    const ClearingRun& run = GetParam().what;
    for (const auto& [upstreamName, downstreamName] : kPairs) {
        const std::string scenario =
            std::string(upstreamName) + " -> " + std::string(downstreamName) + ", " + std::string(GetParam().name);
        SCOPED_TRACE(scenario);
        const Ref<IQRW_Filter> upstream = CreateActive<IQRW_Filter>(Active(upstreamName));
        const Ref<IQRW_Filter> downstream = CreateActive<IQRW_Filter>(Active(downstreamName));
        Chain chain = Wire({upstream, downstream}, BusyClip(kStereo, 4000));
        const auto caller = Make<StatusCaller>(ledger, run.call, outcomes);
        ASSERT_OK(upstream->AddNotify(caller.Get()));
        Ref<IQRW_DebugSynchronizedObject> debug;
        ASSERT_OK(debug.Query(*upstream));
        {
            const Watchdog watchdog(scenario);
            // Together, so that the calls meet even where starting a thread takes longer than a whole run.
            Latch start(run.rewire ? 2 : 1);
            std::vector<std::jthread> threads;
            threads.emplace_back([&] {
                start.ArriveAndWait();
                for (int round = 0; round < kRounds; ++round)
                    outcomes.Note("ClearStatus", debug->ClearStatus());
            });
            if (run.rewire) {
                threads.emplace_back([&] {
                    start.ArriveAndWait();
                    for (int round = 0; round < kRounds; ++round) {
                        outcomes.Note("SetInputObject", downstream->SetInputObject(0, &chain.Source()));
                        outcomes.Note("SetInputObject", downstream->SetInputObject(0, upstream.Get()));
                    }
                });
            }
            threads.clear();
        }
        EXPECT_EQ(outcomes.Unexpected(), "");
        EXPECT_EQ(caller->statuses.load(), kRounds);
        EXPECT_EQ(host.HeldObjects(), 0);
        EXPECT_EQ(InputOf(*downstream).Get(), upstream.Get());
        EXPECT_OK(upstream->RemoveNotify(caller.Get()));
        ASSERT_OK(SetSetting(*upstream, SETTING_Filter_Enabled, BOOL(TRUE)));
        ExpectAFiniteRenderInANewRun(chain);
    }
}

// normalize feeds two filters, and each is rendered on a thread of its own. The analysis that one thread's request
// runs in normalize sends its status texts to both, so the listener of the other filter hears them on that thread,
// while the other thread may be beginning a run of its filter.
TEST_P(SiblingRenders, EndWhileAStatusListenerCallsItsSender)
{
    constexpr int kRenders = 60;
    const StatusCaller::Call call = GetParam().what;
    const std::string scenario = "normalize -> gate and fade-in, " + std::string(GetParam().name);
    SCOPED_TRACE(scenario);
    const Ref<IQRW_Filter> normalize = CreateActive<IQRW_Filter>(Active("normalize"));
    const Ref<IQRW_Filter> gate = CreateActive<IQRW_Filter>(Active("gate"));
    const Ref<IQRW_Filter> fade = CreateActive<IQRW_Filter>(Active("fade-in"));
    const auto source = WireFork(host, *normalize, *gate, *fade);
    ASSERT_FALSE(HasFailure());
    const auto caller = Make<StatusCaller>(ledger, call, outcomes);
    ASSERT_OK(gate->AddNotify(caller.Get()));
    {
        const Watchdog watchdog(scenario);
        // Every render is of a content of its own, so that each one makes an analysis in normalize.
        Latch start(2);
        const auto rendering = [&](IQRW_Filter& filter, u32 first) {
            start.ArriveAndWait();
            for (u32 render = 0; render < kRenders; ++render)
                outcomes.Note("a render", RenderOnce(filter, first + 2 * render));
        };
        const std::jthread threads[] = {std::jthread(rendering, std::ref(*gate), 0u),
                                        std::jthread(rendering, std::ref(*fade), 1u)};
    }
    ExpectTheForkEnded(host, outcomes, *gate, *caller, *source, {fade.Get(), gate.Get(), normalize.Get()});
}

// An analysing filter over the source and a filter after it. One thread renders the whole chain and one the analysing
// filter alone, each content anew so that every render makes an analysis; one thread sets values and turns the
// filters back on, and one rewires the filter after, through filters of its own and back. From inside each read of an
// analysis the source calls one of the two filters, so that one thread's call may meet the other's render. The seeds
// pick the chain and which filter each read calls.
TEST_P(SourceCallbacks, ChainsEndWhileTheirSourceCallsAFilterFromInsideAnAnalysisRead)
{
    constexpr u32 kSeeds = 6;
    constexpr int kRenders = 6;
    constexpr int kSteps = 30;
    constexpr std::array<std::string_view, 2> kChains[] = {
        {"normalize", "gate"}, {"level", "fade-in"}, {"dc-offset", "fade-out"}, {"denoise", "gate"}};
    const SourceRun& run = GetParam().what;
    for (u32 seed = 1; seed <= kSeeds; ++seed) {
        const std::array<std::string_view, 2>& names = kChains[(seed - 1) % std::size(kChains)];
        const std::string scenario = std::string(names[0]) + " -> " + std::string(names[1]) + ", seed " +
                                     std::to_string(seed) + ", " + std::string(GetParam().name);
        SCOPED_TRACE(scenario);
        const std::array<Ref<IQRW_Filter>, 2> filters = {CreateActive<IQRW_Filter>(Active(names[0])),
                                                         CreateActive<IQRW_Filter>(Active(names[1]))};
        const Ref<IQRW_Filter>&analysing = filters[0], &after = filters[1];
        std::array<Ref<IQRW_DebugSynchronizedObject>, 2> debug;
        for (std::size_t index = 0; index < filters.size(); ++index)
            ASSERT_OK(debug[index].Query(*filters[index]));
        Chain chain = Wire({analysing, after}, BusyClip(kStereo, 8000));
        const auto marker = Make<AnalysisMarker>(ledger);
        ASSERT_OK(SetProgressSink(*analysing, marker.Get()));
        std::atomic<u32> reads = 0;
        chain.Source().Intercept([&](IQRW_ProcessRequest&, u32 kind) -> std::optional<HRESULT> {
            if (run.call == SourceCall::kNothing || !t_analysing || (kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL)
                return std::nullopt;
            const u32 read = reads++;
            std::minstd_rand random(seed * 7919 + read);
            const std::size_t which = Below(random, filters.size());
            if (run.call == SourceCall::kSetEnabled) {
                outcomes.Note("a source's SetEnabled",
                              SetSetting(*filters[which], SETTING_Filter_Enabled, BOOL(read % 2)), true);
            } else {
                outcomes.Note("a source's ClearStatus", debug[which]->ClearStatus(), true);
            }
            return std::nullopt;
        });
        {
            const Watchdog watchdog(scenario);
            std::atomic<int> others = 2;
            Latch start(4);
            const auto rendering = [&](IQRW_Filter& filter, u32 first) {
                start.ArriveAndWait();
                // A fixed number: readers pass a waiting writer, so two that render for as long as the others work
                // could keep the setter out for as long as they overlap.
                for (u32 render = 0; render < kRenders; ++render) {
                    outcomes.Note("a render", RenderOnce(filter, first + 2 * render));
                    // A failed analysis sends no last report.
                    t_analysing = false;
                }
            };
            const auto working = [&](std::string_view what, auto step) {
                return [&, what, step] {
                    std::minstd_rand random(seed);
                    start.ArriveAndWait();
                    for (int round = 0; round < kSteps; ++round)
                        outcomes.Note(what, step(random, round));
                    --others;
                };
            };
            const auto setting = [&](std::minstd_rand& random, int round) {
                QRW_RETURN_IF_FAILED(SetAValue(random, round, filters, names));
                // A filter that the source turned off would make no more analyses.
                return SetSetting(*filters[Below(random, filters.size())], SETTING_Filter_Enabled, BOOL(TRUE));
            };
            const auto rewiring = [&](std::minstd_rand&, int round) { return Rewire(*after, *analysing, round); };
            const std::jthread threads[] = {
                std::jthread(rendering, std::ref(*after), 0u), std::jthread(rendering, std::ref(*analysing), 1u),
                std::jthread(working("a setter", setting)), std::jthread(working("a rewiring", rewiring))};
        }
        chain.Source().Intercept(nullptr);
        EXPECT_EQ(outcomes.Unexpected(), "");
        EXPECT_EQ(reads.load() > 0, run.call != SourceCall::kNothing);
        EXPECT_EQ(host.HeldObjects(), 0);
        EXPECT_EQ(InputOf(*after).Get(), analysing.Get());
        EXPECT_EQ(chain.Source().Count().listeners, 1);
        EXPECT_OK(SetProgressSink(*analysing, nullptr));
        for (const Ref<IQRW_Filter>& filter : filters)
            ASSERT_OK(SetSetting(*filter, SETTING_Filter_Enabled, BOOL(TRUE)));
        ExpectAFiniteRenderInANewRun(chain);
    }
}

// A thread makes a gate after normalize, lets another thread render through it, and drops its own reference, the
// last but those of the render, while that render runs. So the gate goes away on the rendering thread, while two
// more threads render a sibling of it, each content anew so that normalize's analyses tell both of their statuses,
// and one more sets normalize.
TEST_P(ManyThreads, AFilterReleasedByItsMakerWhileAnotherThreadRendersThroughItEnds)
{
    constexpr int kDrops = 20;
    constexpr int kSteps = 30;
    constexpr std::string_view kNames[] = {"normalize"};
    const std::array<Ref<IQRW_Filter>, 1> upstream = {CreateActive<IQRW_Filter>(Active("normalize"))};
    const Ref<IQRW_Filter>& normalize = upstream[0];
    const Ref<IQRW_Filter> fade = CreateActive<IQRW_Filter>(Active("fade-in"));
    const auto source = Make<ClipSource>(host, std::make_shared<MemoryClip>(BusyClip(kStereo, 8000)));
    ASSERT_OK(normalize->SetInputObject(0, source.Get()));
    ASSERT_OK(fade->SetInputObject(0, normalize.Get()));
    {
        const Watchdog watchdog(std::string("a filter dropped mid-render, synchronisation ") +
                                (GetParam() ? "on" : "off"));
        std::atomic<int> others = 2;
        Latch start(4);
        const auto rendering = [&](u32 first) {
            start.ArriveAndWait();
            for (u32 render = 0; render < 2 || others > 0; ++render)
                outcomes.Note("a render", RenderOnce(*fade, first + 3 * render));
        };
        const auto setting = [&] {
            std::minstd_rand random(1);
            start.ArriveAndWait();
            for (int round = 0; round < kSteps; ++round)
                outcomes.Note("a setter", SetAValue(random, round, upstream, kNames));
            --others;
        };
        const auto dropping = [&] {
            start.ArriveAndWait();
            for (u32 drop = 0; drop < kDrops; ++drop) {
                Ref<IQRW_Filter> gate = CreateActive<IQRW_Filter>(Active("gate"));
                outcomes.Note("SetInputObject", gate->SetInputObject(0, normalize.Get()));
                Latch begun(1);
                const std::jthread renderer([&, &filter = *gate] {
                    bool began = false;
                    const HRESULT rendered = [&] {
                        // The run and the reader hold the references that outlive the maker's.
                        const ProcessingRun run(filter);
                        QRW_RETURN_IF_FAILED(run.Result());
                        QRW_CONTENTKEY key = kAudioContent;
                        key.Tag = 2 + 3 * drop;
                        Reader reader(host, filter, {.blockFrames = 1000, .key = key});
                        QRW_RETURN_IF_FAILED(reader.Negotiate());
                        began = true;
                        begun.CountDown();
                        std::vector<float> samples(std::size_t(reader.Type().frameCount) *
                                                   ChannelCount(reader.Type().channelMask));
                        return reader.Read(samples);
                    }();
                    outcomes.Note("a render of the dropped filter", rendered);
                    if (!began)
                        begun.CountDown();
                });
                begun.Wait();
                gate = nullptr;
            }
            --others;
        };
        const std::jthread threads[] = {std::jthread(rendering, 0u), std::jthread(rendering, 1u), std::jthread(setting),
                                        std::jthread(dropping)};
    }
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_EQ(source->Count().begins, source->Count().ends);
    EXPECT_EQ(source->Count().listeners, 1);
    EXPECT_OK(RenderOnce(*fade, 1000));
    for (IQRW_Filter* filter : {fade.Get(), normalize.Get()})
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

// Two threads render, two set, one saves, one adds and removes listeners, one rewires through filters of its own that
// it drops at once, so that a rewiring releases their last reference while the others render, and one clears
// normalize's status. A status listener of the gate makes the call given.
void ThreadsOverChains::RunEightThreads(StatusCaller::Call call, const std::string& scenario)
{
    constexpr int kSteps = 40;
    constexpr std::string_view kNames[] = {"normalize", "gate", "fade-in"};
    std::array<Ref<IQRW_Filter>, 3> filters;
    std::array<std::size_t, 3> saved{};
    for (std::size_t index = 0; index < filters.size(); ++index) {
        filters[index] = CreateActive<IQRW_Filter>(Active(kNames[index]));
        Ref<IQRW_Persistent> persistent;
        ASSERT_OK(persistent.Query(*filters[index]));
        saved[index] = Save(*persistent).size();
    }
    const Ref<IQRW_Filter>&normalize = filters[0], &gate = filters[1], &fade = filters[2];
    const auto source = WireFork(host, *normalize, *gate, *fade);
    ASSERT_FALSE(HasFailure());
    const auto caller = Make<StatusCaller>(ledger, call, outcomes);
    ASSERT_OK(gate->AddNotify(caller.Get()));
    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*normalize));

    std::atomic<int> others = 6;
    Latch start(8);
    const auto rendering = [&](IQRW_Filter& filter, u32 tag) {
        start.ArriveAndWait();
        // At least twice, and then for as long as the others work.
        for (u32 render = 0; render < 2 || others > 0; ++render)
            outcomes.Note("a render", RenderOnce(filter, tag + 2 * render));
    };
    const auto working = [&](std::string_view what, u32 seed, auto step) {
        return [&others, &start, what, seed, step, this] {
            std::minstd_rand random(seed);
            start.ArriveAndWait();
            for (int round = 0; round < kSteps; ++round)
                outcomes.Note(what, step(random, round));
            --others;
        };
    };
    const auto setting = [&](std::minstd_rand& random, int round) { return SetAValue(random, round, filters, kNames); };
    const auto saving = [&](std::minstd_rand& random, int) {
        const std::size_t index = Below(random, filters.size());
        Ref<IQRW_Persistent> persistent;
        QRW_RETURN_IF_FAILED(persistent.Query(*filters[index]));
        SavedState state;
        QRW_RETURN_IF_FAILED(SaveState(ledger, *persistent, state));
        return state.size() == saved[index] ? S_OK : E_FAIL;
    };
    const auto listening = [&](std::minstd_rand& random, int) {
        IQRW_Filter& filter = *filters[Below(random, filters.size())];
        const auto listener = Make<FilterRecorder>(ledger);
        QRW_RETURN_IF_FAILED(filter.AddNotify(listener.Get()));
        std::this_thread::yield();
        return filter.RemoveNotify(listener.Get());
    };
    const auto rewiring = [&](std::minstd_rand&, int round) { return Rewire(*fade, *normalize, round); };
    const auto clearing = [&](std::minstd_rand&, int) { return debug->ClearStatus(); };
    {
        const Watchdog watchdog(scenario);
        const std::jthread threads[] = {
            std::jthread(rendering, std::ref(*gate), 0u),     std::jthread(rendering, std::ref(*fade), 1u),
            std::jthread(working("a setter", 1, setting)),    std::jthread(working("a setter", 2, setting)),
            std::jthread(working("a save", 3, saving)),       std::jthread(working("a listener", 4, listening)),
            std::jthread(working("a rewiring", 5, rewiring)), std::jthread(working("ClearStatus", 6, clearing)),
        };
    }
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(gate->RemoveNotify(caller.Get()));
    EXPECT_EQ(InputOf(*fade).Get(), normalize.Get());
    EXPECT_EQ(source->Count().begins, source->Count().ends);
    EXPECT_EQ(source->Count().listeners, 1);
    for (const Ref<IQRW_Filter>& filter : filters)
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

// Eight threads over normalize and the two filters that it feeds, while a status listener sets the gate's flag.
TEST_P(ManyThreads, EightThreadsThatRenderSetSaveListenAndRewireWhileAStatusListenerSetsEnd)
{
    RunEightThreads(StatusCaller::Call::kFlip,
                    std::string("eight threads, synchronisation ") + (GetParam() ? "on" : "off"));
}

// The same with no call back into the module from a listener.
TEST_F(UnsynchronisedChains, EightThreadsThatRenderSetSaveListenAndRewireWhileAStatusListenerOnlyListensEnd)
{
    RunEightThreads(StatusCaller::Call::kNothing, "eight threads, synchronisation off, a listener that only listens");
}

// A refused rewiring leaves the filter as it was: the old input connected and listened to and, in a run, running. The
// new input refuses the listener of an idle filter, and the run of a running one.
TEST_F(SynchronisedChains, ARefusedRewiringKeepsTheInputThatTheFilterHad)
{
    for (const ActiveClass& active : ActiveFilters()) {
        if (active.IsVariant())
            continue;
        for (const bool running : {false, true}) {
            SCOPED_TRACE(std::string(active.name) + (running ? ", running" : ", idle"));
            const Ref<IQRW_Filter> filter = CreateActive<IQRW_Filter>(active);
            const auto clip = std::make_shared<MemoryClip>(BusyClip(kStereo, 4000));
            const auto old = Make<ClipSource>(host, clip), refusing = Make<ClipSource>(host, clip);
            ASSERT_OK(filter->SetInputObject(0, old.Get()));
            std::optional<ProcessingRun> run;
            if (running) {
                ASSERT_OK(run.emplace(*filter).Result());
            }
            const auto heard = Listen(*filter);

            ledger.FailCall(running ? "BeginProcess" : "AddNotify");
            EXPECT_RESULT(filter->SetInputObject(0, refusing.Get()), Ledger::kInjectedFailure);
            ledger.FailCall(0);

            EXPECT_EQ(InputOf(*filter).Get(), static_cast<IQRW_Filter*>(old.Get()));
            EXPECT_EQ(old->Count().listeners, 1);
            EXPECT_EQ(old->Count().begins - old->Count().ends, running ? 1 : 0);
            EXPECT_EQ(refusing->Count().listeners, 0);
            EXPECT_EQ(refusing->Count().begins - refusing->Count().ends, 0);
            heard->TakeChanges();
            EXPECT_OK(old->Announce(QRW_CHANGE_STRUCTURE));
            EXPECT_EQ(heard->TakeChanges().size(), 1u) << "the old input's change did not reach the filter";
            if (running) {
                Reader reader(host, *filter);
                EXPECT_OK(reader.Negotiate());
            }
            EXPECT_OK(filter->RemoveNotify(heard.Get()));
            run.reset();
            EXPECT_OK(filter->SetInputObject(0, nullptr));
        }
    }
}

/// Lets the first change through only once the test says so, or after a while, and refuses every later one.
class HoldingListener final : public FilterSink {
public:
    static constexpr HRESULT kRefusal = HRESULT(0x80041F01);

    using FilterSink::FilterSink;

    HRESULT QRW_CALL OnModify(IQRW_Filter*, u32) override
    {
        if (++changes > 1)
            return kRefusal;
        inside.set_value();
        // Bounded: a reporter that waits for this delivery to end would otherwise wait for ever.
        released.wait_for(300ms);
        return S_OK;
    }

    std::atomic<int> changes = 0;
    std::promise<void> inside;
    std::shared_future<void> released;
};

// One thread delivers a change of the fade-in to its listeners; meanwhile another changes the fade-in and ends its
// modification. The listener refuses that second change, and the end that brought it about must say so, as it does
// when one thread makes both changes. With synchronisation on, the host lets another thread end a modification: the
// second thread opens it, and the first ends it and delivers.
TEST_P(ManyThreads, AListenersRefusalOfAChangeThatMeetsAnotherThreadsDeliveryReachesItsReporter)
{
    const Ref<IQRW_Filter_Effect_AudioFadeIn> fade = Create(CLSID_FadeIn);
    const auto listener = Make<HoldingListener>(ledger);
    std::promise<void> reported;
    listener->released = reported.get_future().share();
    ASSERT_OK(fade->AddNotify(listener.Get()));
    const bool synchronised = GetParam();
    if (synchronised) {
        ASSERT_OK(fade->BeginModify());
        ASSERT_OK(fade->SetFadeLength(10));
    }
    HRESULT first = E_UNEXPECTED, second = E_UNEXPECTED;
    {
        const Watchdog watchdog(std::string("a change beside a delivery, synchronisation ") +
                                (synchronised ? "on" : "off"));
        std::jthread delivering([&] { first = synchronised ? fade->EndModify() : fade->SetFadeLength(10); });
        listener->inside.get_future().wait();
        EXPECT_OK(fade->BeginModify());
        EXPECT_OK(fade->SetFadeLength(20));
        second = fade->EndModify();
        reported.set_value();
    }
    EXPECT_OK(first);
    EXPECT_RESULT(second, HoldingListener::kRefusal);
    EXPECT_EQ(listener->changes.load(), 2);
    EXPECT_EQ(Get(fade, &IQRW_Filter_Effect_AudioFadeIn::GetFadeLength), 20);
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(fade->RemoveNotify(listener.Get()));
}

} // namespace
