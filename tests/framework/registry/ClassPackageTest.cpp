/*
 * Tests how a package gathers its classes while it is being created, and how it then lists and
 * makes them. Create fills a static list, RegisterClasses walks it during the package's creation,
 * and a bad entry fails the whole package. Small classes stand for ways in which making an object
 * can fail. Class records take their texts from the string table, which the fixture clears at its
 * end, and a class with the right flag is also recorded in the module's system setting.
 */
#include "framework/registry/ClassPackage.h"
#include "framework/object/StringBuffer.h"
#include "framework/registry/StringTable.h"
#include "framework/registry/SystemSetting.h"
#include "tests/framework/registry/SettingSource.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <cstring>
#include <vector>

using namespace QRWApiLib;

namespace {

/// Stands for a processing object: the package only asks for the interface and never calls it.
struct Plain : CQRW_ObjectRoot<IUnknown> {
    static constexpr ClassDescription kClass{GUID{1}, CLASSTYPE_WaveEffect, kStringCrossFade, GUID{77}};
    bool Implements(const GUID& iid) const override { return iid == IQRW_Interface::kIid || iid == IID_IUnknown; }
};

// The constructor throws, and the caller must see E_OUTOFMEMORY instead of the exception.
struct Raising : Plain {
    static constexpr ClassDescription kClass{GUID{2}};
    Raising() { throw std::bad_alloc(); }
};

// Constructs, but then refuses to initialise, and its code reaches the caller unchanged.
struct Refusing : Plain {
    static constexpr ClassDescription kClass{GUID{3}};
    HRESULT InitializeInstance(void*) override { return E_ACCESSDENIED; }
};

// Does not override Implements to claim IQRW_Interface, so creating it ends in E_NOINTERFACE.
struct Foreign : CQRW_ObjectRoot<IUnknown> {
    static constexpr ClassDescription kClass{GUID{4}};
};

struct Package : CQRW_ClassPackage {
    // Static because registration runs inside CreateInstance, before a test has an object to give
    // entries to; it must be filled first.
    static inline std::vector<ClassEntry> s_entries;

    HRESULT QRW_CALL GetPackageInfo(QRWCPP_PACKAGEINFO*) override { return E_NOTIMPL; }

    HRESULT RegisterClasses() override
    {
        for (const ClassEntry& entry : s_entries) {
            QRW_RETURN_IF_FAILED(RegisterClass(nullptr, entry));
            // The same GUID is added for each class, so a count of 1 for two classes shows that
            // repeats are kept once.
            QRW_RETURN_IF_FAILED(AddRequiredGuid(GUID{5}));
        }
        return S_OK;
    }
};

class ClassPackage : public testing::Test {
protected:
    // This body runs before the members are destroyed, so the table lets go of its string buffers
    // while m_host still exists.
    ~ClassPackage() override { ClearStringTable(); }

    HRESULT Create(std::vector<ClassEntry> entries)
    {
        Package::s_entries = std::move(entries);
        return CQRW_Object<Package>::CreateInstance(&*m_host, m_package.Put());
    }

    static void SetText(u32 id, const std::u16string& text)
    {
        CQRWCPP_InterfacePtr<IQRW_StringBuffer> buffer;
        ASSERT_OK(CreateStringBuffer(buffer.Put()));
        ASSERT_OK(buffer->SetString(text.data(), i32(text.size())));
        ASSERT_OK(GetResourceStringTable().SetString(id, buffer.Get()));
    }

    AttachedHost m_host;
    CQRWCPP_InterfacePtr<IQRW_ClassPackage> m_package;
};

TEST_F(ClassPackage, ListsEachClassWithItsRecord)
{
    SetText(kStringCrossFade, u"Name");
    SetText(kStringNotice, std::u16string(300, u'n'));
    ASSERT_OK(Create({MakeClassEntry<Foreign>(), MakeClassEntry<Plain>()}));
    EXPECT_EQ(m_package->GetClassCount(), 2u);
    EXPECT_EQ(m_package->GetRequiredGuidCount(), 1u);

    // One byte short of the record's 1100.
    QRWCPP_CLASSINFO info{.size = 1099};
    EXPECT_RESULT(m_package->GetClassInfo(1, &info), E_INVALIDARG);
    EXPECT_RESULT(FillClassInfo(Plain::kClass, &info), E_INVALIDARG);
    EXPECT_RESULT(FillClassInfo(Plain::kClass, nullptr), E_INVALIDARG);
    // Both arguments are wrong; the null pointer is noticed before the index.
    EXPECT_RESULT(m_package->GetClassInfo(-1, nullptr), E_POINTER);
    // A larger size is accepted, and the filled record then says 1100 instead of the caller's
    // 2000.
    info.size = 2000;
    for (const i32 outside : {-1, 2})
        EXPECT_RESULT(m_package->GetClassInfo(outside, &info), E_INVALIDARG);
    EXPECT_EQ(info.clsid, GUID_NULL);

    ASSERT_OK(m_package->GetClassInfo(1, &info));
    QRWCPP_CLASSINFO expected{1100, GUID{1}, CLASSTYPE_WaveEffect, GUID{77}, 0x7FFFFFFF, 0, u"Name"};
    // The notice of 300 letters is cut to 255.
    std::fill_n(expected.notice, 255, u'n');
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
}

TEST_F(ClassPackage, CreatesByClsidAndAnswersEachFailureAsACode)
{
    ASSERT_OK(Create(
        {MakeClassEntry<Plain>(), MakeClassEntry<Raising>(), MakeClassEntry<Refusing>(), MakeClassEntry<Foreign>()}));
    const std::pair<GUID, HRESULT> cases[] = {{Plain::kClass.clsid, S_OK},
                                              {Raising::kClass.clsid, E_OUTOFMEMORY},
                                              {Refusing::kClass.clsid, E_ACCESSDENIED},
                                              {Foreign::kClass.clsid, E_NOINTERFACE},
                                              {GUID{99}, QRW_E_UNKNOWN_CLASS}};
    for (const auto& [clsid, result] : cases) {
        void* object = nullptr;
        EXPECT_RESULT(m_package->CreateInstance(&clsid, &object), result);
        EXPECT_EQ(object != nullptr, result == S_OK);
        EXPECT_EQ(object ? static_cast<IUnknown*>(object)->Release() : 0, 0u) << "the caller has the only reference";
        // GUID 99 gives this code too, so the null pointer is refused before the class is looked
        // up.
        EXPECT_RESULT(m_package->CreateInstance(&clsid, nullptr), E_INVALIDARG);
    }
    // Any recognisable value will do: with a null clsid the out pointer is left alone.
    void* object = this;
    EXPECT_RESULT(m_package->CreateInstance(nullptr, &object), E_POINTER);
    EXPECT_EQ(object, this);
}

TEST_F(ClassPackage, IsNotMadeWithABadEntry)
{
    // The good entry comes first, so the failure strikes after one class has been taken, and still
    // no package is returned.
    const ClassEntry good = MakeClassEntry<Plain>();
    EXPECT_RESULT(Create({good, {nullptr, good.factory}}), E_POINTER);
    EXPECT_RESULT(Create({good, {good.fillClassInfo, nullptr}}), E_INVALIDARG);
    EXPECT_RESULT(Create({good, {[](QRWCPP_CLASSINFO*) { return E_FAIL; }, good.factory}}), E_FAIL);
    EXPECT_FALSE(m_package);
}

TEST_F(ClassPackage, GivesAClassThatAsksARecordInTheSystemSetting)
{
    const auto asking = [](QRWCPP_CLASSINFO* info) {
        info->clsid = GUID{9};
        info->flags = QRW_CLASSFLAG_SYSTEMSETTING;
        return S_OK;
    };
    CQRWCPP_InterfacePtr<CQRW_SystemSetting> setting;
    ASSERT_OK(CQRW_Object<CQRW_SystemSetting>::CreateInstance(nullptr, setting.Put()));
    // Registration finds the setting here, so it is in place before Create and is cleared before
    // the setting is released.
    g_module.systemSetting = setting.Get();
    EXPECT_OK(Create({MakeClassEntry<Plain>(), {asking, FactoryCreate<Plain>}}));
    g_module.systemSetting = nullptr;

    SettingSource source({{Plain::kClass.clsid, GUID{1}, 1}, {GUID{9}, GUID{1}, 2}});
    EXPECT_OK(setting->Refresh(&source));
    // Both classes have an item in the list, but only the value of the one with the flag is asked
    // for: Plain got no record.
    EXPECT_EQ(source.asked, std::vector<u64>{2});
}

} // namespace
