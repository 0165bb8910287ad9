#include "framework/notify/FilterNotify.h"

#include "framework/notify/ListenerRegistry.h"
#include "framework/object/Object.h"

namespace QRWApiLib {

namespace {

struct Parent {
    IQRWCPP_FilterNotifyOwner* owner;
    IQRW_SynchronizedObject* target;
};

/// Nothing in it changes after creation, so it needs no lock.
class CQRW_FilterNotify_Impl : public CQRW_ObjectRoot<IQRWCPP_ChildNotify, CQRWCPP_NullLockerImpl> {
public:
    IQRW_SynchronizedObject* QRW_CALL BorrowTarget() override { return m_parent.target; }

    HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
    {
        if (!out)
            return E_POINTER;
        m_parent.target->AddRef();
        *out = m_parent.target;
        return S_OK;
    }

    HRESULT QRW_CALL OnDetach(IQRW_Filter* sender) override { return m_parent.owner->DetachNotifyFromInput(sender); }

    HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32 changeMask) override
    {
        return m_parent.owner->OnInputModify(sender, changeMask);
    }

    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) override
    {
        return m_parent.owner->ForwardInputStatus(sender, text, length, kind, cancel);
    }

protected:
    HRESULT InitializeInstance(void* param) override
    {
        m_parent = *static_cast<const Parent*>(param);
        return S_OK;
    }

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_FilterNotify::kIid || iid == IQRW_Notify::kIid || CQRW_ObjectRoot::Implements(iid);
    }

private:
    Parent m_parent{};
};

} // namespace

HRESULT CreateFilterNotify(IQRWCPP_FilterNotifyOwner& owner, IQRW_SynchronizedObject& target, IQRW_FilterNotify** out)
{
    Parent parent{&owner, &target};
    return CQRW_Object<CQRW_FilterNotify_Impl>::CreateInstance(&parent, out);
}

} // namespace QRWApiLib
