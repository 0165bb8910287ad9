#pragma once

#include "framework/object/Object.h"
#include "qrw/SynchronizedObject.h"

namespace QRWApiLib {

/// The level of every object that a host can lock and modify. On its own it agrees to everything; the notify-manager
/// mounter above it does the real work.
template <class I>
class CQRW_SynchronizedObjectT : public CQRW_ObjectRoot<I> {
    using Base = CQRW_ObjectRoot<I>;

public:
    IUnknown* QRW_CALL GetUnknown() final { return this->Identity(); }
    HRESULT QRW_CALL Lock() override { return S_OK; }
    HRESULT QRW_CALL LockWithKey(u32) override { return S_OK; }
    HRESULT QRW_CALL LockWithToken(u32, u32) override { return S_OK; }
    HRESULT QRW_CALL Unlock() override { return S_OK; }
    HRESULT QRW_CALL UnlockWithKey(u32) override { return S_OK; }
    HRESULT QRW_CALL BeginModify() override { return S_OK; }
    HRESULT QRW_CALL EnterModify(IUnknown*) override { return S_OK; }
    HRESULT QRW_CALL LeaveModify() override { return S_OK; }
    HRESULT QRW_CALL ValidateModify(BOOL*) override { return S_OK; }
    HRESULT QRW_CALL EndModify() override { return S_OK; }

protected:
    /// The three entries of IQRW_DebugSynchronizedObject.
    virtual HRESULT NotifyAllModified() { return S_OK; }
    virtual HRESULT ClearStatus() { return S_OK; }
    virtual HRESULT ForEachLinkedObject() { return S_OK; }

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_SynchronizedObject::kIid || Base::Implements(iid);
    }

    HRESULT InternalQueryInterface(const GUID& iid, void** out) override
    {
        if (iid != IQRW_DebugSynchronizedObject::kIid)
            return Base::InternalQueryInterface(iid, out);
        m_debug.AddRef();
        *out = static_cast<IQRW_DebugSynchronizedObject*>(&m_debug);
        return S_OK;
    }

private:
    /// A second pointer into the object, with no life of its own.
    class CQRW_DebugSynchronizedObject final : public IQRW_DebugSynchronizedObject {
    public:
        explicit CQRW_DebugSynchronizedObject(CQRW_SynchronizedObjectT& owner) : m_owner(owner) {}

        HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) override
        {
            return m_owner.QueryInterface(iid, out);
        }
        u32 QRW_CALL AddRef() override { return m_owner.AddRef(); }
        u32 QRW_CALL Release() override { return m_owner.Release(); }
        HRESULT QRW_CALL NotifyAllModified() override { return m_owner.NotifyAllModified(); }
        HRESULT QRW_CALL ClearStatus() override { return m_owner.ClearStatus(); }
        HRESULT QRW_CALL ForEachLinkedObject() override { return m_owner.ForEachLinkedObject(); }

    private:
        CQRW_SynchronizedObjectT& m_owner;
    };

    CQRW_DebugSynchronizedObject m_debug{*this};
};

} // namespace QRWApiLib
