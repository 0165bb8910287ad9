// The fixture for tests that drive the module's classes as a host does:
//
//     class Normalize : public ModuleTest {
//     protected:
//         Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
//     };
//
//     TEST_F(Normalize, ReachesTheTargetPeak)
//     {
//         ASSERT_OK(filter->SetTargetPeak(50.0));
//         EXPECT_TRUE(SameAudio(Render(filter, Samples(kMono, {0.125f, -0.25f})), Samples(kMono, {0.25f, -0.5f})));
//     }
#pragma once

#include "host/Effects.h"
#include "host/LoadedModule.h"
#include "host/SavedState.h"
#include "tests/support/Chain.h"
#include "tests/support/RecordingSinks.h"
#include "tests/support/Results.h"

#include <stdexcept>

/// A strict host with the module started. When a test ends, nothing may be alive, locked or complained of.
class ModuleTest : public testing::Test {
protected:
    /// An object that has just been made, for a Ref to any of its interfaces.
    struct NewObject {
        /// Raises, and so ends the test, when the object has no such interface.
        template <class I>
        operator Ref<I>() const
        {
            Ref<I> wanted;
            if (FAILED(wanted.Query(*object)))
                throw std::runtime_error("the class lacks the interface");
            return wanted;
        }

        Ref<IQRW_Interface> object;
    };

    /// One filter or several, from the source downwards.
    struct Filters {
        template <class... I>
        Filters(const Ref<I>&... filters) : list{filters.Get()...}
        {
        }

        std::vector<IQRW_Filter*> list;
    };

    explicit ModuleTest(StandIn::HostOptions options = {.strict = true});
    ~ModuleTest() override;

    /// Raises, and so ends the test, when the object cannot be made.
    NewObject Create(const GUID& clsid);

    template <class I>
    Ref<I> Create(const GUID& clsid)
    {
        return Create(clsid);
    }

    /// Wire(filter, clip) or Wire({first, second}, clip).
    Chain Wire(const Filters& filters, MemoryClip clip);
    Chain Wire(const Filters& filters, std::shared_ptr<StandIn::Clip> clip);
    /// The whole clip through the filters, in a processing run of its own.
    MemoryClip Render(const Filters& filters, MemoryClip clip, i32 blockFrames = 4096);

    /// One block through an effect. A failure fails the test; the functions of host/Effects.h return it instead.
    MemoryClip Blend(IQRW_Effect_WaveBlendEffect& effect, double startPos, double endPos, MemoryClip a, MemoryClip b);
    MemoryClip Apply(IQRW_Effect_WaveEffect& effect, MemoryClip clip);

    /// A listener that is already registered.
    Ref<FilterRecorder> Listen(IQRW_Filter& filter);
    Ref<EffectRecorder> Listen(IQRW_Effect& effect);
    /// For a class's SetProgressSink.
    Ref<ProgressRecorder> NewProgressSink();

    StandIn::SavedState Save(IQRW_Persistent& object);
    HRESULT Load(IQRW_Persistent& object, const StandIn::SavedState& state);

    StandIn::Host host;
    /// Makes calls fail: ledger.FailCall("Lock").
    StandIn::Ledger& ledger = host.GetLedger();
    StandIn::LoadedModule module{host};
};

/// A getter's value: Get(filter, &IQRW_Filter_Effect::GetEnabled).
template <class I, class Declaring, class T>
T Get(const Ref<I>& object, HRESULT (QRW_CALL Declaring::*getter)(T*))
{
    T value{};
    EXPECT_OK((object.Get()->*getter)(&value));
    return value;
}

/// By key. T is i32 (or BOOL) or double.
template <class T>
T GetSetting(IQRW_Interface& object, const GUID& key)
{
    T value{};
    u32 size = 0;
    EXPECT_OK(object.GetSettingData(&key, &value, sizeof value, &size));
    EXPECT_EQ(size, sizeof value);
    return value;
}

template <class T>
HRESULT SetSetting(IQRW_Interface& object, const GUID& key, T value)
{
    return object.SetSettingData(&key, &value, sizeof value);
}

QRWCPP_SETTINGDATADESC Describe(IQRW_Interface& object, const GUID& key);
