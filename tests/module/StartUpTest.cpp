#include "host/LoadedModule.h"
#include "qrw/Effect.h"
#include "qrw/Filter.h"
#include "qrw/classes/Bilingual.h"
#include "qrw/classes/CrossFade.h"
#include "qrw/classes/VocalCancel.h"
#include "tests/support/Results.h"

#include <string>

using namespace StandIn;
using namespace std::string_literals;

namespace {

class Module : public testing::Test {
protected:
    void TearDown() override
    {
        // Comes before the checks, because a started module still holds the host and its objects.
        // Some tests never start the module and others have already shut it down, so this must
        // work from either state.
        m_module.ShutDown();
        EXPECT_EQ(m_host.Leaks(), "");
        EXPECT_EQ(m_host.GetLedger().Complaints(), std::vector<std::string>{});
    }

    /// The host, the package, two settings and two host objects, each held once.
    void ExpectStarted()
    {
        EXPECT_EQ(m_host.References(), 1u);
        EXPECT_TRUE(m_host.Package());
        EXPECT_EQ(m_host.SystemSettings().size(), 2u);
        EXPECT_EQ(m_host.GetLedger().LiveObjects(), 2);
    }

    // The order matters: the module is built with the host and destroyed before it, and the
    // library reference is taken from the module.
    Host m_host;
    LoadedModule m_module{m_host};
    IQRW_ExternalLibrary& m_library = m_module.ExternalLibrary();
};

TEST_F(Module, IdentifiesItselfBeforeItIsStarted)
{
    GUID id{};
    EXPECT_OK(m_library.GetLibraryId(&id));
    EXPECT_EQ(id, "{00C1D1CF-CE3E-47E1-AAF0-AB5C75710BB2}"_guid);
    EXPECT_OK(m_library.GetLibraryGuidA(0, &id));
    EXPECT_EQ(id, "{C0061BDC-ADFB-47DA-B448-056EF52D2D6C}"_guid);
    EXPECT_EQ(m_library.GetGuidCountA(), 1u);
    EXPECT_EQ(m_library.GetGuidCountB(), 1u);
    EXPECT_RESULT(m_library.GetLibraryId(nullptr), E_INVALIDARG);
    EXPECT_RESULT(m_library.GetLibraryGuidA(1, &id), E_INVALIDARG);
    EXPECT_RESULT(m_library.GetLibraryGuidB(0, nullptr), E_INVALIDARG);
}

TEST_F(Module, ExportsOneObjectWithAReferenceForEachCaller)
{
    const Platform::Library file(LoadedModule::DefaultPath());
    const auto entry = reinterpret_cast<QRWGetExternalLibraryFunction>(file.FindExport(QRW_ENTRY_NAME));
    EXPECT_RESULT(entry(nullptr), E_INVALIDARG);
    IQRW_ExternalLibrary* again = nullptr;
    // The entry point hands out the one library object with a reference added: the count goes from
    // 2 to 3, and the Release below brings it back.
    ASSERT_OK(entry(&again));
    EXPECT_EQ(again, &m_library);
    EXPECT_EQ(again->Release(), 2u) << "the module's own and the fixture's";
}

TEST_F(Module, ItsPackageHasItsTextsAndRequirements)
{
    ASSERT_OK(m_module.Start());
    const auto package = m_host.Package();
    // The word is set beforehand to show that the call leaves it alone.
    QRWCPP_PACKAGEINFO info{.callerWord = 7};
    ASSERT_OK(package->GetPackageInfo(&info));
    EXPECT_EQ(info.callerWord, 7u);
    EXPECT_EQ(info.name, u"Murel Audio Filters"s);
    EXPECT_TRUE(std::u16string_view(info.notice).starts_with(info.name));
    EXPECT_RESULT(package->GetPackageInfo(nullptr), E_POINTER);

    GUID id{}, second{};
    EXPECT_EQ(package->GetRequiredGuidCount(), 1u);
    EXPECT_OK(package->GetRequiredGuid(0, &id));
    EXPECT_OK(m_library.GetLibraryGuidB(0, &second));
    EXPECT_EQ(id, second);

    u32 version = 0;
    EXPECT_EQ(package->GetRequireInfoCount2(), 3u);
    EXPECT_OK(package->GetRequireInfo2(2, &id, &version));
    EXPECT_EQ(id, "{16441709-E9E7-4FDE-A4CB-E49B05AB0E46}"_guid);
    EXPECT_EQ(version, 2u);
    EXPECT_RESULT(package->GetRequireInfo2(3, &id, &version), E_INVALIDARG);
    EXPECT_RESULT(package->GetRequireInfo2(0, &id, nullptr), E_INVALIDARG);
}

TEST_F(Module, ItsObjectsAreFreeThreaded)
{
    ASSERT_OK(m_module.Start());
    const std::pair<Ref<IUnknown>, GUID> objects[] = {{&m_library, IQRW_ExternalLibrary::kIid},
                                                      {m_host.Package().Get(), IQRW_ClassPackage::kIid},
                                                      {m_host.SystemSettings()[0].Get(), IQRW_SystemSetting::kIid},
                                                      {m_host.SystemSettings()[1].Get(), IQRW_SystemSetting::kIid}};
    for (const auto& [object, iid] : objects) {
        Ref<IUnknown> marshal, back;
        ASSERT_OK(object->QueryInterface(IID_IMarshal, marshal.PutVoid()));
        // Asking the marshaler for the object's own interface has to lead back to the same
        // address; a marshaler with a separate identity would fail here.
        ASSERT_OK(marshal->QueryInterface(iid, back.PutVoid()));
        EXPECT_EQ(back.Get(), object.Get());
    }
}

TEST_F(Module, AFilterIsNoEffectAndAnEffectNoFilter)
{
    ASSERT_OK(m_module.Start());
    const std::pair<GUID, GUID> cases[] = {{CLSID_Bilingual, IQRW_Effect::kIid},
                                           {CLSID_CrossFade, IQRW_Filter::kIid},
                                           {CLSID_VocalCancel, IQRW_Filter::kIid}};
    for (const auto& [clsid, iid] : cases) {
        Ref<IUnknown> object;
        ASSERT_OK(m_module.Create(clsid, object));
        // Starts non-null, so that the null below can only come from the failed query.
        void* out = this;
        EXPECT_RESULT(object->QueryInterface(iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Module, StartsAgainAfterShuttingDownTwice)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_OK(m_module.Start());
        ExpectStarted();
        // The text lands in a buffer of the host's, which must go with the setting.
        EXPECT_OK(m_host.SystemSettings()[0]->SetValue(&SYSTEMSETTING_FirstText, u"text", 8));
        m_module.ShutDown();
        EXPECT_EQ(m_host.Leaks(), "");
        m_module.ShutDown();
    }
}

TEST_F(Module, RollsBackFromEachCallThatTheHostRefuses)
{
    const char* const calls[] = {"RegisterSystemSetting", "RegisterClassPackage", "CreateObjectForPackage",
                                 "CreateObjectForPackage", "RegisterSystemSetting"};
    // The ledger counts calls from the moment it is armed. With n = 3 the first
    // CreateObjectForPackage fails, after a setting and the package were registered, and both must
    // be gone again.
    for (long n = 1; const char* call : calls) {
        SCOPED_TRACE(n);
        m_host.GetLedger().FailCall(n++);
        EXPECT_RESULT(m_module.Start(), Ledger::kInjectedFailure);
        EXPECT_EQ(m_host.GetLedger().FailedCall(), call);
        // Checked ahead of ShutDown, so the failed start has to undo its own work.
        EXPECT_EQ(m_host.Leaks(), "");
        m_module.ShutDown();
    }
    ASSERT_OK(m_module.Start());
    ExpectStarted();
}

TEST_F(Module, ShutsDownWhateverTheHostAnswers)
{
    // Three calls take back what was registered: two settings and one package. Each is refused in
    // turn, yet the Finalize steps must report success and let go of everything.
    for (long n = 1; n <= 3; ++n) {
        ASSERT_OK(m_module.Start());
        m_host.GetLedger().FailCall(n);
        for (u32 step = 0; step < QRW_SHUTDOWN_STEPS; ++step)
            EXPECT_OK(m_library.Finalize(step));
        EXPECT_TRUE(m_host.GetLedger().FailedCall().starts_with("Unregister"));
        EXPECT_EQ(m_host.Leaks(), "");
    }
}

TEST_F(Module, SurvivesStagesOutOfTurn)
{
    EXPECT_RESULT(m_library.Initialize(&m_host, 2), E_UNEXPECTED);
    EXPECT_OK(m_library.Initialize(&m_host, 0));
    // Stage 0 has succeeded by now, so a refused stage 1 must also release what stage 0 took.
    EXPECT_RESULT(m_library.Initialize(nullptr, 1), E_POINTER);
    EXPECT_EQ(m_host.Leaks(), "");

    // With no package yet, the host's objects are asked for without one.
    EXPECT_OK(m_library.Initialize(&m_host, 0));
    m_host.GetLedger().FailCall("CreateObject");
    EXPECT_RESULT(m_library.Initialize(&m_host, 2), Ledger::kInjectedFailure);

    ASSERT_OK(m_module.Start());
    // A second start must add nothing, and stage 7 is accepted without effect in both directions;
    // ExpectStarted below would see an extra reference or object.
    ASSERT_OK(m_module.Start());
    EXPECT_OK(m_library.Initialize(&m_host, 7));
    EXPECT_OK(m_library.Finalize(7));
    ExpectStarted();
    m_module.ShutDown();
}

} // namespace
