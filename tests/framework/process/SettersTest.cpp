// The one setter that every class's settings go through, on a small class of the tests' own.
#include "framework/process/ProcessingObject.h"

#include "qrw/Effect.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/RecordingSinks.h"
#include "tests/support/Results.h"

#include <cmath>

using namespace QRWApiLib;
using StandIn::Ref;

namespace {

constexpr u32 kLevelChanged = 4;
// Values outside 0 to 10 are brought to the nearer bound, and a change is announced with the mask
// 4.
constexpr DoubleSetting kLevel{.id = {.data1 = 1}, .initial = 1.0, .range = {0.0, 10.0}, .change = kLevelChanged};

struct ITunable : IQRW_Effect {
    virtual HRESULT QRW_CALL GetLevel(double* value) = 0;
    virtual HRESULT QRW_CALL SetLevel(double value) = 0;
};

/// Its status update fails while `statusResult` says so.
template <bool kStatusFirst>
class Tunable
    : public CQRW_ProcessingObjectT<ITunable, CQRWCPP_NotifyManager_EffectT, CQRWCPP_UserDataChunk_DelphiCompatible> {
public:
    static constexpr ClassDescription kClass{};

    Tunable() : CQRW_ProcessingObjectT(kClass) {}

    HRESULT QRW_CALL Slot33(u32) override { return S_OK; }
    HRESULT QRW_CALL GetLevel(double* value) override { return ReadSetting(m_level, value); }
    HRESULT QRW_CALL SetLevel(double value) override { return ChangeSetting(kLevel, m_level, value); }

    HRESULT statusResult = S_OK;

private:
    HRESULT DeclareSettings() override { return Declare(kLevel, &ITunable::GetLevel, &ITunable::SetLevel); }
    HRESULT UpdateSettingStatus() override { return statusResult; }
    // Chooses the order of steps in a change: with true, a failing status update ends it before
    // listeners hear of it.
    bool UpdatesStatusBeforeAnnouncing() const override { return kStatusFirst; }

    double m_level = kLevel.initial;
};

template <class T>
Ref<T> Create()
{
    Ref<T> object;
    EXPECT_OK(CQRW_Object<T>::CreateInstance(nullptr, object.Put()));
    return object;
}

template <class T>
double Level(const Ref<T>& object)
{
    // Lies outside the setting's range, so a getter that wrote nothing would show.
    double value = -1.0;
    EXPECT_OK(object->GetLevel(&value));
    return value;
}

// The setter hands back the update's failure, but the value is already stored by then: 2.0 is read
// back in both orders. What differs is the list of masks that the listener recorded.
template <class T>
void ExpectFailingStatusUpdate(AttachedHost& host, std::vector<u32> heard)
{
    const auto object = Create<T>();
    const auto listener = StandIn::Make<EffectRecorder>(host.GetLedger());
    ASSERT_OK(object->AddNotify(listener.Get()));
    object->statusResult = E_FAIL;
    EXPECT_RESULT(object->SetLevel(2.0), E_FAIL);
    EXPECT_EQ(Level(object), 2.0);
    EXPECT_EQ(listener->TakeChanges(), heard);
    ASSERT_OK(object->RemoveNotify(listener.Get()));
}

TEST(Setters, AFailingStatusUpdateKeepsTheValueAndIsAnnouncedOnlyWhenTheClassAnnouncesFirst)
{
    AttachedHost host;
    // This class announces first, so the listener hears the mask before the update fails.
    ExpectFailingStatusUpdate<Tunable<false>>(host, {kLevelChanged});
    ExpectFailingStatusUpdate<Tunable<true>>(host, {});
}

TEST(Setters, AValueAtABoundIsStoredAsTheBound)
{
    AttachedHost host;
    const auto object = Create<Tunable<false>>();
    // -0.0 equals 0.0 in a comparison, so a clamp that only compares would let it through with its
    // sign; that is why the sign bit is checked as well.
    for (const double value : {-0.0, -3.0}) {
        // Moves the value off the bound, so that each pass starts from a real change.
        ASSERT_OK(object->SetLevel(5.0));
        ASSERT_OK(object->SetLevel(value));
        EXPECT_EQ(Level(object), 0.0) << value;
        EXPECT_FALSE(std::signbit(Level(object))) << value;
    }
    ASSERT_OK(object->SetLevel(25.0));
    EXPECT_EQ(Level(object), 10.0);
}

} // namespace
