/*
 * Starts the module against a strict host for each test, gives the test short ways to create,
 * wire, run and listen to objects, and checks for leaks and complaints at the end. Most helpers
 * record a failed call as a test failure and carry on, while Create throws and Load hands the
 * result back.
 */
#include "tests/support/ModuleTest.h"

#include <limits>

namespace {

template <class Recorder, class Sender>
Ref<Recorder> Register(StandIn::Ledger& ledger, Sender& sender)
{
    auto recorder = StandIn::Make<Recorder>(ledger);
    EXPECT_OK(sender.AddNotify(recorder.Get()));
    return recorder;
}

} // namespace

ModuleTest::ModuleTest(StandIn::HostOptions options) : host(options)
{
    EXPECT_OK(module.Start());
}

// Not TearDown, which runs while the members of a derived fixture still hold their objects.
ModuleTest::~ModuleTest()
{
    ledger.FailCall(0);
    // Shut down by hand, because the module member is destroyed only after this body, too late for
    // the checks below to see what it let go.
    module.ShutDown();
    EXPECT_EQ(host.Leaks(), "");
    EXPECT_EQ(ledger.Complaints(), std::vector<std::string>{});
}

ModuleTest::NewObject ModuleTest::Create(const GUID& clsid)
{
    NewObject made;
    const HRESULT result = module.Create(clsid, made.object);
    EXPECT_OK(result);
    // EXPECT_OK does not stop the test, and ASSERT_OK cannot be used in a function that returns a
    // value.
    if (FAILED(result))
        throw std::runtime_error("the object could not be created");
    return made;
}

Chain ModuleTest::Wire(const Filters& filters, MemoryClip clip)
{
    return Wire(filters, std::make_shared<MemoryClip>(std::move(clip)));
}

Chain ModuleTest::Wire(const Filters& filters, std::shared_ptr<StandIn::Clip> clip)
{
    return {host, filters.list, std::move(clip)};
}

MemoryClip ModuleTest::Render(const Filters& filters, MemoryClip clip, i32 blockFrames)
{
    // The chain is a temporary, so each call wires the filters afresh.
    return Wire(filters, std::move(clip)).Render(blockFrames);
}

MemoryClip ModuleTest::Blend(IQRW_Effect_WaveBlendEffect& effect, double startPos, double endPos, MemoryClip a,
                             MemoryClip b)
{
    // NaN equals nothing, itself included, so a sample that the effect leaves unwritten cannot
    // pass for a result. Length and format come from a, which b has to match.
    MemoryClip out = Constant({a.channelMask, a.sampleRate}, a.Frames(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_OK(StandIn::Blend(host, effect, startPos, endPos, a.Type(), a.samples, b.samples, out.samples));
    return out;
}

MemoryClip ModuleTest::Apply(IQRW_Effect_WaveEffect& effect, MemoryClip clip)
{
    // Works in place on the by-value copy, so the caller's clip stays as it was.
    EXPECT_OK(StandIn::Apply(host, effect, clip.Type(), clip.samples));
    return clip;
}

Ref<FilterRecorder> ModuleTest::Listen(IQRW_Filter& filter)
{
    return Register<FilterRecorder>(ledger, filter);
}

Ref<EffectRecorder> ModuleTest::Listen(IQRW_Effect& effect)
{
    return Register<EffectRecorder>(ledger, effect);
}

Ref<ProgressRecorder> ModuleTest::NewProgressSink()
{
    return StandIn::Make<ProgressRecorder>(ledger);
}

StandIn::SavedState ModuleTest::Save(IQRW_Persistent& object)
{
    StandIn::SavedState state;
    EXPECT_OK(SaveState(ledger, object, state));
    return state;
}

HRESULT ModuleTest::Load(IQRW_Persistent& object, const StandIn::SavedState& state)
{
    // Returned unchecked, so that a test can also expect a refusal.
    return LoadState(ledger, object, state, host.Package().Get());
}

QRWCPP_SETTINGDATADESC Describe(IQRW_Interface& object, const GUID& key)
{
    QRWCPP_SETTINGDATADESC descriptor{};
    EXPECT_OK(object.GetSettingDescriptor(&key, &descriptor));
    return descriptor;
}
