#include "tests/framework/persist/Sample.h"

#include "framework/persist/SettingPropertyList.h"

#include <string>

namespace PersistTest {
namespace {

using IList = IQRW_SettingProperty_Setting_PropertyList;
using List = CQRW_SettingProperty2_PropertyList;
using Listener = ListenerT<IQRW_SettingPropertyNotify, IQRW_SettingProperty>;

class Owner : public Sample {
public:
    HRESULT Finalize() override
    {
        if (list)
            QRW_RETURN_IF_FAILED(list->Finalize());
        return Sample::Finalize();
    }

    std::unique_ptr<List> list;

protected:
    HRESULT InitializeInstance(void* param) override
    {
        QRW_RETURN_IF_FAILED(Sample::InitializeInstance(param));
        QRW_RETURN_IF_FAILED(CQRW_ObjectOuterUnknown<List>::CreateInstance(this, nullptr, &list));
        return list->SetNameAndText(u"Name", u"Some text");
    }
};

class SettingPropertyList : public SampleTest {
protected:
    const Ref<Listener> listener = StandIn::Make<Listener>(host.GetLedger());
    Ref<Owner> owner = Create<Owner>();
    IList& list = *owner->list;
};

TEST_F(SettingPropertyList, LivesByItsOwnersReferencesAndLetsItsListenersGoWithIt)
{
    EXPECT_EQ(list.GetUnknown(), owner->GetUnknown());
    Ref<IList> held;
    for (const GUID& iid : {IList::kIid, IList::kSecondIid, IQRW_SynchronizedObject::kIid, IID_IUnknown}) {
        EXPECT_OK(list.QueryInterface(iid, held.PutVoid()));
        EXPECT_EQ(held.Get(), &list);
    }
    EXPECT_RESULT(Ref<IQRW_Persistent>().Query(list), E_NOINTERFACE);

    EXPECT_OK(list.AddNotify(listener.Get()));
    owner.Reset();
    EXPECT_FALSE(listener->detached);
    held.Reset();
    EXPECT_TRUE(listener->detached);
}

TEST_F(SettingPropertyList, AFailedStartFailsItsOwnerAndLeavesNothing)
{
    host.GetLedger().FailCall("CreateObjectSynchronizer", 2);
    Ref<Owner> other;
    EXPECT_RESULT(CQRW_Object<Owner>::CreateInstance(nullptr, other.Put()), StandIn::Ledger::kInjectedFailure);
    EXPECT_FALSE(other);
}

TEST_F(SettingPropertyList, HasANameAndATextButNoEntries)
{
    QRW_CHAR text[QRW_NAME_CAPACITY];
    i32 length = 0;
    EXPECT_OK(list.GetText(text, 100, &length));
    EXPECT_TRUE(std::u16string(text, length) == u"Some text");
    EXPECT_OK(owner->list->SetNameAndText(std::u16string(300, u'n').c_str(), u""));
    EXPECT_OK(list.GetName(text));
    EXPECT_TRUE(text == std::u16string(255, u'n'));

    IQRW_SettingProperty* item = nullptr;
    EXPECT_RESULT(list.GetName(nullptr), E_POINTER);
    EXPECT_RESULT(list.GetEnabled(nullptr), E_INVALIDARG);
    EXPECT_RESULT(list.GetItem(0, &item), E_INVALIDARG);
    EXPECT_RESULT(list.MoveItem(0, &list, 0, FALSE), E_UNEXPECTED);
    EXPECT_RESULT(list.InvokeAction(TRUE), E_NOTIMPL);
}

TEST_F(SettingPropertyList, AnnouncesEverySetValueOncePerOutermostModification)
{
    ASSERT_OK(list.AddNotify(listener.Get()));
    EXPECT_EQ(list.GetValue(), 1);
    EXPECT_OK(list.SetValue(5));
    EXPECT_OK(list.SetValue(5));
    EXPECT_EQ(listener->masks, (Masks{0, 0}));

    EXPECT_OK(list.BeginSettingModify());
    EXPECT_OK(list.SetValue(6));
    EXPECT_OK(list.SetValue(7));
    EXPECT_EQ(listener->masks.size(), 2u);
    EXPECT_OK(list.EndSettingModify());
    EXPECT_EQ(listener->masks, (Masks{0, 0, 0}));
    EXPECT_EQ(list.GetValue(), 7);
    EXPECT_EQ(Saved(*owner), Framed({}));
}

} // namespace
} // namespace PersistTest
