/*
 * Exercises the registry that maps a setting's GUID to an owner's accessors and descriptor, first
 * through the sample object and then on a small local owner. Calls go by key to an accessor, so
 * the tests fix the buffer rules in both directions, the order in which bad calls are refused, and
 * what a descriptor does not govern. Saved state shows the order and values that remain. The last
 * test turns the fixture's synchronisation off and saves, changes and reads one object from
 * several threads.
 */
#include "tests/framework/persist/Sample.h"

#include <cstring>
#include <thread>

namespace PersistTest {
namespace {

using SettingRegistry = SampleTest;

TEST_F(SettingRegistry, MovesValuesThroughUnalignedBuffers)
{
    const auto sample = CreateWithSettings();
    const double gain = 0.375;
    // Offset 1 in an array aligned to 8 is misaligned for a double, so the value has to be copied
    // bytewise; 17 bytes leave room for 16 after the offset.
    alignas(8) u8 bytes[17];
    std::memset(bytes, 0xEE, sizeof(bytes));
    std::memcpy(bytes + 1, &gain, 8);
    // Twelve bytes are offered for an eight-byte value: a larger size is accepted.
    EXPECT_OK(sample->SetSettingData(&kGain, bytes + 1, 12));
    EXPECT_EQ(sample->gain, gain);
    EXPECT_OK(sample->SetSettingData(&kGain, bytes + 1, 8)); // The setter says S_FALSE.

    u32 needed = 0;
    std::memset(bytes, 0xEE, sizeof(bytes));
    EXPECT_OK(sample->GetSettingData(&kGain, bytes + 1, 16, &needed));
    EXPECT_EQ(needed, 8u);
    EXPECT_EQ(std::memcmp(bytes + 1, &gain, 8), 0);
    // The value fills bytes 1 to 8, so byte 9 keeps its filler although the call was told of 16
    // bytes.
    EXPECT_EQ(bytes[9], 0xEE);

    // Three bytes are too few for an integer, yet with a place for the needed size this succeeds
    // as a query: it reports 4 and writes nothing.
    EXPECT_OK(sample->GetSettingData(&kCount, bytes, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(bytes[0], 0xEE);
}

// Several calls are wrong in two ways at once, so the code that comes back shows which check runs
// first.
TEST_F(SettingRegistry, RefusesInTheOrderOfItsChecks)
{
    const auto sample = CreateWithSettings();
    const GUID unknown = Key(99);
    i32 value = -1;
    IUnknown* object = nullptr;
    QRWCPP_SETTINGDATADESC descriptor{};
    EXPECT_RESULT(sample->GetSettingData(nullptr, &value, 4, nullptr), E_POINTER);
    EXPECT_RESULT(sample->GetSettingData(&unknown, &value, 4, nullptr), E_INVALIDARG);
    EXPECT_RESULT(sample->GetSettingData(&kGainAsWritten, nullptr, 0, nullptr), E_ACCESSDENIED);
    // Without a place to report the needed size, a short buffer is an error rather than a query.
    EXPECT_RESULT(sample->GetSettingData(&kGain, &value, 4, nullptr), E_INVALIDARG);
    EXPECT_RESULT(sample->SetSettingData(&kGainAsRead, nullptr, 0), E_ACCESSDENIED);
    EXPECT_RESULT(sample->SetSettingData(&kGain, nullptr, 0), E_POINTER);
    EXPECT_RESULT(sample->SetSettingData(&kGain, &value, 4), E_INVALIDARG);
    // Four bytes fit this setting, so it is the value -1 that is refused.
    EXPECT_RESULT(sample->SetSettingData(&kCount, &value, 4), E_INVALIDARG);
    EXPECT_RESULT(sample->GetSettingObject(&kGain, &object), E_ACCESSDENIED);
    EXPECT_RESULT(sample->SetSettingObject(&kGain, object), E_ACCESSDENIED);
    EXPECT_RESULT(sample->SetSettingObject(&unknown, object), E_INVALIDARG);
    EXPECT_RESULT(sample->GetSettingAuxData(&kCount, &value, 4, &value), E_ACCESSDENIED);

    // Without an owner even an unknown key gives E_ACCESSDENIED, so the owner is checked before
    // the key is looked up.
    sample->settings.SetOwner(nullptr);
    EXPECT_RESULT(sample->GetSettingDescriptor(&unknown, &descriptor), E_ACCESSDENIED);

    const auto bare = Create();
    EXPECT_OK(bare->Slot15(0xFFFFFFFF, 7)); // The host may call it with anything, and nothing happens.
    EXPECT_RESULT(bare->AttachSettingPropertyList(nullptr, FALSE), E_POINTER);
    EXPECT_RESULT(bare->GetSettingDescriptor(&kGain, nullptr), E_POINTER);
    EXPECT_RESULT(bare->GetSettingDescriptor(&kGain, &descriptor), E_INVALIDARG);
    EXPECT_RESULT(bare->SetSettingData(&kCount, &value, 4), E_INVALIDARG);
}

TEST_F(SettingRegistry, ARepeatedDeclarationKeepsItsPlaceAndAWrongTypeChangesNothing)
{
    const auto sample = CreateWithSettings();
    QRWCPP_SETTINGDATADESC given{.type = QRW_SETTINGTYPE_INTEGER, .readOnly = TRUE, .hasRange = TRUE};
    given.maximum.integer = 9;
    EXPECT_OK(sample->settings.AddIntegerSettingInfo(kCount, &given, &ISample::GetCount, &ISample::SetCount));
    // The descriptor says integer, so a boolean cannot be declared with it, and key 99 must not
    // turn up in the saved state below.
    EXPECT_RESULT(sample->settings.AddBooleanSettingInfo(Key(99), &given, &ISample::GetMuted, &ISample::SetMuted),
                  E_INVALIDARG);
    EXPECT_RESULT(sample->settings.SetSettingDescriptor(&kGain, &given), E_INVALIDARG);

    QRWCPP_SETTINGDATADESC stored{};
    EXPECT_OK(sample->GetSettingDescriptor(&kCount, &stored));
    EXPECT_EQ(std::memcmp(&stored, &given, sizeof(given)), 0);
    const QRWCPP_SETTINGDATADESC byDefault{.type = QRW_SETTINGTYPE_DOUBLE, .enabled = TRUE, .readOnly = TRUE};
    EXPECT_OK(sample->GetSettingDescriptor(&kGainAsRead, &stored));
    EXPECT_EQ(std::memcmp(&stored, &byDefault, sizeof(byDefault)), 0);

    // The descriptor is only advice.
    const i32 beyondRange = 10;
    // Ten is above the maximum of 9 and the setting is marked read-only, yet the write goes
    // through.
    EXPECT_OK(sample->SetSettingData(&kCount, &beyondRange, 4));
    EXPECT_EQ(Saved(*sample), Framed(Settings(1.0, 10, FALSE)));
}

TEST_F(SettingRegistry, CallsAnAuxAccessorAndTurnsAnExceptionIntoItsCode)
{
    struct Owner {
        HRESULT QRW_CALL Set(i32) { throw std::bad_alloc(); }
        HRESULT QRW_CALL Twice(i32 value, void* result)
        {
            *static_cast<i32*>(result) = 2 * value;
            return S_FALSE;
        }
    } owner;
    CQRWCPP_SettingDataInfo_MemberRefT<Owner> settings;
    settings.SetOwner(&owner);
    ASSERT_OK(settings.AddIntegerSettingInfo(kCount, nullptr, nullptr, &Owner::Set, &Owner::Twice));

    i32 value = 21;
    QRWCPP_SETTINGDATADESC descriptor{};
    // No descriptor was passed at the declaration, so hasAuxData comes from the presence of Twice.
    EXPECT_OK(settings.GetSettingDescriptor(&kCount, nullptr, &descriptor));
    EXPECT_TRUE(descriptor.hasAuxData);
    EXPECT_RESULT(settings.GetSettingAuxData(&kCount, &value, 3, &value), E_INVALIDARG);
    // Input and output share one variable, and the accessor's S_FALSE is handed back unchanged. A
    // result of 42 rather than 84 also shows that the short call above never reached Twice.
    EXPECT_RESULT(settings.GetSettingAuxData(&kCount, &value, 4, &value), S_FALSE);
    EXPECT_EQ(value, 42);
    // Set throws std::bad_alloc, which comes back as a code instead of crossing the interface.
    EXPECT_RESULT(settings.SetSettingData(&kCount, &value, 4), E_OUTOFMEMORY);
}

class Unsynchronized : public SampleTest {
protected:
    Unsynchronized() : SampleTest({.synchronize = false}) {}
};

TEST_F(Unsynchronized, SavesAtOnceAreEachWholeAndDescriptorsAreNeverTorn)
{
    constexpr int kRounds = 2000;
    const auto sample = CreateWithSettings();
    const auto save = [&] {
        for (int i = 0; i < kRounds; ++i) {
            const SavedState state = Saved(*sample);
            // Only the muted flag changes, so a save has two legal results. A failed ASSERT
            // returns from this lambda alone, so the thread still ends and can be joined.
            ASSERT_TRUE(state == Framed(Settings(1.0, 3, FALSE)) || state == Framed(Settings(1.0, 3, TRUE)));
        }
    };
    const auto toggle = [&] {
        for (int i = 0; i < kRounds; ++i)
            sample->SetMuted(i % 2);
    };
    std::array threads{std::thread(save), std::thread(save), std::thread(toggle)};
    int torn = 0;
    for (int i = 0; i < 10 * kRounds; ++i) {
        QRWCPP_SETTINGDATADESC status{};
        sample->GetSettingDescriptor(&kGain, &status);
        // The two flags are expected to differ in a whole descriptor, so equal ones count as torn,
        // as would the zeroed struct if the call left it unfilled.
        torn += status.enabled == status.readOnly;
    }
    // The lambdas hold sample by reference, so the threads must end before this scope does.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace PersistTest
