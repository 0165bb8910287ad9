/*
 * Tests the store for the host's settings, the per-class records that select values from a source,
 * and the variant that passes processor features on to the base library. SetValue goes by key and
 * checks the size, while Refresh walks the source's items and stops at an error. The base
 * library's feature sets belong to the whole process, so the tests that read them set them up
 * first.
 */
#include "framework/registry/SystemSetting.h"
#include "base/CpuFeatures.h"
#include "tests/framework/registry/SettingSource.h"
#include "tests/support/Results.h"

#include <gmock/gmock.h>

using namespace QRWApiLib;
using testing::ElementsAre;
using testing::Pair;

namespace {

constexpr GUID kA{1}, kB{2}, kClassX{10}, kClassY{11};

template <class T>
CQRWCPP_InterfacePtr<T> Create()
{
    CQRWCPP_InterfacePtr<T> object;
    EXPECT_OK(CQRW_Object<T>::CreateInstance(nullptr, object.Put()));
    return object;
}

TEST(SystemSetting, KeepsTheProcessorFeaturesAsGiven)
{
    const auto setting = Create<CQRW_SystemSetting>();
    const u32 words[] = {0xABCD0004, 0xFF};
    EXPECT_RESULT(setting->SetValue(&SYSTEMSETTING_CpuFeatures, words, 3), E_INVALIDARG);
    EXPECT_RESULT(setting->SetValue(&SYSTEMSETTING_CpuFeatures, nullptr, 4), E_INVALIDARG);
    EXPECT_RESULT(setting->SetValue(nullptr, words, 4), E_POINTER);
    for (const GUID& other : {SYSTEMSETTING_FirstText, SYSTEMSETTING_SecondText, kA})
        EXPECT_OK(setting->SetValue(&other, words, 5));
    // For this key a null value is E_POINTER, where the features above answer E_INVALIDARG.
    EXPECT_RESULT(setting->SetValue(&SYSTEMSETTING_FirstText, nullptr, 4), E_POINTER);
    EXPECT_EQ(setting->GetCpuFeatureMask(), 0u);

    // Eight bytes are allowed, but only the first word is taken, with no bits removed.
    EXPECT_OK(setting->SetValue(&SYSTEMSETTING_CpuFeatures, words, 8));
    EXPECT_EQ(setting->GetCpuFeatureMask(), 0xABCD0004);
}

TEST(SystemSetting, ARecordSelectsItsFirstItemUnlessOneHasNoId)
{
    CQRW_SystemSetting::ClassRecord record;
    // The item of kClassY is passed over. kA comes first and is selected with 1, and its later
    // value 4 does not replace that.
    SettingSource source({{kClassX, kA, 1}, {kClassY, kB, 2}, {kClassX, kB, 3}, {kClassX, kA, 4}});
    ASSERT_OK(record.Refresh(kClassX, source));
    EXPECT_EQ(record.selectedId, kA);
    EXPECT_EQ(record.selectedValue, 1u);
    EXPECT_THAT(record.values, ElementsAre(Pair(kA, 1u), Pair(kB, 3u)));

    // An item with a null id takes the selection from kB, and the second such item moves it on to
    // 7, while the map keeps the first value, 6. The error at index 3 comes after these, so they
    // stay, but nothing of the earlier refresh does.
    source.items = {{kClassX, kB, 5}, {kClassX, GUID_NULL, 6}, {kClassX, GUID_NULL, 7}, {kClassX, kA, 8}};
    source.failingIndex = 3;
    EXPECT_RESULT(record.Refresh(kClassX, source), E_ACCESSDENIED);
    EXPECT_EQ(record.selectedId, GUID_NULL);
    EXPECT_EQ(record.selectedValue, 7u);
    EXPECT_THAT(record.values, ElementsAre(Pair(GUID_NULL, 6u), Pair(kB, 5u)));
}

TEST(SystemSetting, RefreshesTheDefaultRecordAndThenEachClassOnce)
{
    const auto setting = Create<CQRW_SystemSetting>();
    for (const GUID& clsid : {kClassY, kClassX, kClassY})
        ASSERT_OK(setting->AddClassRecord(clsid));
    SettingSource source({{kClassY, kA, 1}, {kClassX, kA, 2}, {GUID_NULL, kA, 3}, {GUID{99}, kA, 4}});
    EXPECT_OK(setting->Refresh(&source));
    // The default record comes first, then kClassX before kClassY, although kClassY was added
    // first and twice. Value 4 is not asked for, as GUID 99 has no record.
    EXPECT_THAT(source.asked, ElementsAre(3u, 2u, 1u));

    source.asked.clear();
    // The default record asks for 3 at index 2 and then meets the error at index 3, so no class
    // record gets its turn.
    source.failingIndex = 3;
    EXPECT_RESULT(setting->Refresh(&source), E_ACCESSDENIED);
    EXPECT_THAT(source.asked, ElementsAre(3u));
    EXPECT_RESULT(setting->Refresh(nullptr), E_POINTER);
}

TEST(StandardLibSetting, NarrowsTheBaseLibraryAndTakesNothingElse)
{
    using namespace Corvane::Base;
    // Reports all features as present, so that only the host's mask narrows the result.
    DetectCpuFeatures({.featuresEcx = ~0u, .featuresEdx = ~0u, .extendedFeaturesEdx = ~0u});
    const auto setting = Create<CQRW_SystemSetting_ForStandardLib>();
    EXPECT_EQ(setting->GetCpuFeatures(), 0u);
    // Bits 0 to 7 pass straight through, bits 16 and 17 move to 8 and 9, and the rest are dropped.
    // So 0x10007 gives 0x7 plus 0x100, and 0xFFFCFF03 gives just 0x3. The setting itself keeps the
    // host's word whole.
    for (const auto& [host, base] : {std::pair{0x300FFu, 0x3FFu}, {0x10007, 0x107}, {0xFFFCFF03, 0x3}}) {
        EXPECT_OK(setting->SetValue(&SYSTEMSETTING_CpuFeatures, &host, 4));
        EXPECT_EQ(GetEnabledCpuFeatures(), base);
        EXPECT_EQ(setting->GetCpuFeatures(), host);
    }
    const u32 none = 0;
    // Zero would clear all features, so the unchanged values below show that a refused call stores
    // nothing.
    EXPECT_RESULT(setting->SetValue(&SYSTEMSETTING_CpuFeatures, &none, 3), E_INVALIDARG);
    EXPECT_RESULT(setting->SetValue(&SYSTEMSETTING_FirstText, &none, 4), E_INVALIDARG);
    EXPECT_EQ(GetEnabledCpuFeatures(), 0x3u);
    EXPECT_EQ(setting->GetCpuFeatures(), 0xFFFCFF03u);
}

/// While it lives, a writer that has to wait for a reader finds nothing to wait on.
struct EventsCannotBeMade {
    EventsCannotBeMade() { CAutoResetEvent::FailCreationForTests(true); }
    ~EventsCannotBeMade() { CAutoResetEvent::FailCreationForTests(false); }
};

TEST(SystemSettings, ChangeNothingWithoutTheirWriteLock)
{
    using namespace Corvane::Base;
    DetectCpuFeatures({.featuresEcx = ~0u, .featuresEdx = ~0u, .extendedFeaturesEdx = ~0u});
    // Undoes any narrowing that an earlier test left in the process; the full set is 0x3FF.
    SetEnabledCpuFeatures(~0u);
    const auto setting = Create<CQRW_SystemSetting>();
    const auto standard = Create<CQRW_SystemSetting_ForStandardLib>();
    const u32 features = QRW_CPU_MMX;
    const std::pair<IQRW_SystemSetting*, IQRWCPP_SynchronizedObject*> objects[] = {
        {setting.Get(), &setting->OwnLock()}, {standard.Get(), &standard->OwnLock()}};
    for (const auto& [object, lock] : objects) {
        // A reader is in, so a writer has to wait.
        const CQRWCPP_InterfaceReadLockGuard reading(*lock);
        // Declared after the read lock, so events can be made again before that lock is released.
        const EventsCannotBeMade failing;
        const HRESULT result = object->SetValue(&SYSTEMSETTING_CpuFeatures, &features, 4);
        // 0x8007 is the upper half of an HRESULT made from a Win32 error; which error it is stays
        // open.
        EXPECT_EQ(u32(result) >> 16, 0x8007u) << std::hex << u32(result);
    }
    EXPECT_EQ(setting->GetCpuFeatureMask(), 0u);
    EXPECT_EQ(standard->GetCpuFeatures(), 0u);
    EXPECT_EQ(GetEnabledCpuFeatures(), 0x3FFu);
}

} // namespace
