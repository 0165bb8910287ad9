#include "framework/notify/FilterNotify.h"

#include "framework/object/Object.h"

#include <map>

namespace QRWApiLib {

namespace {

struct Parent {
    IQRWCPP_FilterNotifyOwner* owner;
    IQRW_SynchronizedObject* target;
};

CCriticalSection g_section;
std::map<const IQRW_Notify*, IQRW_SynchronizedObject*> g_targets; // Of every listener that is alive.

/// Nothing in it changes after creation, so it needs no lock.
class CQRW_FilterNotify_Impl : public CQRW_ObjectRoot<IQRW_FilterNotify, CQRWCPP_NullLockerImpl> {
public:
    ~CQRW_FilterNotify_Impl() override
    {
        const CCriticalSectionLock lock(g_section);
        g_targets.erase(this);
    }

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
        const CCriticalSectionLock lock(g_section);
        g_targets.emplace(this, m_parent.target);
        return S_OK;
    }

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_Notify::kIid || CQRW_ObjectRoot::Implements(iid);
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

IQRW_SynchronizedObject* FilterNotifyTarget(const IQRW_Notify* listener)
{
    const CCriticalSectionLock lock(g_section);
    const auto found = g_targets.find(listener);
    return found != g_targets.end() ? found->second : nullptr;
}

} // namespace QRWApiLib
