// The whole life of every class, once for each host call in it, with that call made to fail.
#include "tests/support/ActiveClasses.h"

#include <cmath>
#include <map>

using namespace StandIn;

namespace {

constexpr int kAny = INT32_MAX;

/// The only failures that do not come back, as "step: call", and for how many of the step's calls of that name.
const std::map<std::string, int> kPassedOver = {
    // It is how a reader says that a level has ended.
    {"load: MoveNext", kAny},
    // A listener that shows no synchronised object is left out of the entering, validating and leaving of a change.
    {"connect: GetSynchronizedObject", 3},
    {"analyse: GetSynchronizedObject", 4},
    // The change has been made by the time it is delivered (the fourth call above).
    {"analyse: OnModify", 1},
    // Tidying up after work that is done: emptying a kept request, wiping the status text, leaving the source's run.
    {"render: Clear", kAny},
    {"negotiate: Clear", kAny},
    {"render: OnStatus", 1},
    {"analyse: OnStatus", 1},
    {"analyse: EndProcess", 1},
    {"end: EndProcess", 1},
    // The last Release has no way to tell.
    {"release: EnterModify", 1},
    {"release: GetSynchronizedObject", 3},
    {"release: RemoveNotify", 1},
};

class FailureSweep : public EachActiveClass {
protected:
    /// What a life leaves behind.
    struct Outcome {
        MemoryClip audio;
        SavedState state;
    };

    /// A step that reports the failure is taken again, and must then work.
    void Step(std::string_view name, const std::function<HRESULT()>& step)
    {
        const bool failedBefore = !ledger.FailedCall().empty();
        const HRESULT result = step();
        const std::string call = ledger.FailedCall();
        if (failedBefore || call.empty()) {
            ASSERT_OK(result) << name << ", after a failure of " << call;
            return;
        }
        m_failure = std::string(name) + ": " + call;
        EXPECT_EQ(host.HeldObjects(), 0) << m_failure;
        m_reported = FAILED(result);
        if (m_reported) {
            const bool renamed = active.name == "dc-offset/high-pass" && call == "SetResult" && result == E_OUTOFMEMORY;
            EXPECT_TRUE(result == Ledger::kInjectedFailure || renamed) << m_failure << " gave " << std::hex << result;
            ASSERT_OK(step()) << m_failure;
        }
    }

    void Work(IQRW_Filter& filter, ClipSource& source, bool entryBuffer, MemoryClip& audio)
    {
        const auto listener = Make<FilterRecorder>(ledger);
        Step("listen", [&] { return filter.AddNotify(listener.Get()); });
        Step("connect", [&] { return filter.SetInputObject(0, &source); });
        const CatalogueAnalysis* analysis = active.Class().analysis;
        if (analysis)
            Step("connect", [&] { return analysis->setProgressSink(filter, NewProgressSink().Get()); });

        Step("begin", [&] { return filter.BeginProcess(); });
        Reader reader(host, filter, {.blockFrames = 2000, .entryBuffer = entryBuffer});
        Step("negotiate", [&] { return reader.Negotiate(); });
        audio = Constant({reader.Type().channelMask, reader.Type().sampleRate}, reader.Type().frameCount, 0.0f);
        Step("render", [&] {
            reader.Seek(0);
            return reader.Read(audio.samples);
        });
        Step("end", [&] { return filter.EndProcess(); });

        // Last, so that the rendering above has to make its own analysis.
        if (analysis)
            Step("analyse", [&] { return analysis->analyze(filter, kAudioContent); });
    }

    Outcome Live(bool entryBuffer)
    {
        m_failure.clear();
        Outcome outcome;
        const auto source = Make<ClipSource>(host, m_clip);
        Ref<IQRW_Persistent> object;
        Step("create", [&] { return module.Create(active.Clsid(), object); });
        if (!object)
            return outcome;
        Step("load", [&] { return Load(*object, m_saved); });
        if (Ref<IQRW_Filter> filter; SUCCEEDED(filter.Query(*object))) {
            Work(*filter, *source, entryBuffer, outcome.audio);
        } else {
            Step("render", [&] { return RunEffect(*object, outcome.audio = *m_clip); });
        }
        Step("save", [&] { return SaveState(ledger, *object, outcome.state); });
        Step("release", [&] { return object.Detach()->Release() == 0 ? S_OK : E_UNEXPECTED; });

        const ClipSource::Counts counts = source->Count();
        EXPECT_EQ(counts.locksHeld, 0) << m_failure;
        EXPECT_EQ(counts.listeners, 0) << m_failure;
        EXPECT_EQ(counts.begins - counts.ends, m_failure.ends_with("EndProcess")) << m_failure;
        return outcome;
    }

    void Sweep(bool entryBuffer)
    {
        ledger.FailCall(0);
        const int liveObjects = ledger.LiveObjects();
        const Outcome expected = Live(entryBuffer);
        std::map<std::string, int> passesLeft = kPassedOver;
        for (long n = 1; !HasFatalFailure(); ++n) {
            SCOPED_TRACE(n);
            ledger.FailCall(n);
            const Outcome outcome = Live(entryBuffer);
            if (m_failure.empty())
                break;
            SCOPED_TRACE(m_failure);
            ASSERT_EQ(ledger.LiveObjects(), liveObjects);
            ASSERT_EQ(host.HeldObjects(), 0);

            if (active.name == "denoise" && m_failure.starts_with("render")) {
                // With no noise section or no profile, a content goes unchanged for the rest of the run.
                if (SameAudio(outcome.audio, *m_clip))
                    continue;
                // The gains outlast the seek back to the start, so a second try has other samples.
                if (m_reported && std::isfinite(Peak(outcome.audio)))
                    continue;
            }
            // The high-pass takes a failure inside its source for the end of the input, and starts afresh after it.
            if (active.name == "dc-offset/high-pass" && m_failure.starts_with("render") && !m_reported &&
                !SameAudio(outcome.audio, expected.audio) && std::isfinite(Peak(outcome.audio)))
                continue;
            EXPECT_TRUE(m_reported || passesLeft[m_failure]-- > 0) << "the failure did not come back";
            if (m_failure != "load: MoveNext") {
                EXPECT_TRUE(SameAudio(outcome.audio, expected.audio));
                EXPECT_TRUE(outcome.state == expected.state);
            }
        }
    }

private:
    const std::shared_ptr<MemoryClip> m_clip = std::make_shared<MemoryClip>(BusyClip(kStereo.At(8000), 5000));
    const SavedState m_saved = Save(*CreateActive<IQRW_Persistent>(active));
    /// The step and the call that failed in this life.
    std::string m_failure;
    bool m_reported = false;
};

INSTANTIATE_TEST_SUITE_P(All, FailureSweep, testing::ValuesIn(ActiveClasses()), FailureSweep::Name);

TEST_P(FailureSweep, EachFailureComesBackAndLeavesNothingBehind)
{
    Sweep(true);
    if (active.kind == ClassKind::kFilter)
        Sweep(false);
}

} // namespace
