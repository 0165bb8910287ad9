/*
 * Forwards an object's lock, modify and listener calls to its notify model, except that
 * RemoveNotify goes straight to the manager. The model works on both this object and the manager.
 * Initialisation runs from the base up to the model, and finalising detaches the listeners before
 * the base goes.
 */
#pragma once

#include "framework/notify/Guards.h"
#include "framework/notify/NotifyModel.h"
#include "framework/object/SynchronizedObject.h"

namespace QRWApiLib {

/// The level that gives a filter, an effect or a property list its listeners, and its part in the host's lock and
/// modify protocols.
template <class Base, class Manager>
class CQRWCPP_NotifyManagerMounterT : public Base {
    using Listener = typename Manager::Listener;

public:
    HRESULT QRW_CALL Lock() final { return m_model.LockWithToken(0, 0); }
    HRESULT QRW_CALL LockWithKey(u32 key) final { return m_model.LockWithToken(key, 0); }
    HRESULT QRW_CALL LockWithToken(u32 key, u32 token) final { return m_model.LockWithToken(key, token); }
    HRESULT QRW_CALL Unlock() final { return m_model.UnlockWithKey(0); }
    // CQRWCPP_LinkedObjects passes its lock token here, not the key that it locked with.
    HRESULT QRW_CALL UnlockWithKey(u32 key) final { return m_model.UnlockWithKey(key); }

    HRESULT QRW_CALL BeginModify() final { return m_model.BeginModify(); }
    HRESULT QRW_CALL EnterModify(IUnknown* context) final { return m_model.EnterModify(context); }
    HRESULT QRW_CALL LeaveModify() final { return m_model.LeaveModify(); }
    HRESULT QRW_CALL ValidateModify(BOOL* retry) final { return m_model.ValidateModify(retry); }
    HRESULT QRW_CALL EndModify() final { return m_model.EndModify(); }

    HRESULT QRW_CALL AddNotify(Listener* listener) final { return m_model.AddNotify(listener); }
    HRESULT QRW_CALL RemoveNotify(Listener* listener) final { return m_manager.RemoveNotify(listener); }
    // The setting pair opens and closes the same modification as BeginModify and EndModify.
    HRESULT QRW_CALL BeginSettingModify() final { return m_model.BeginModify(); }
    HRESULT QRW_CALL EndSettingModify() final { return m_model.EndModify(); }

    /// Asks the listeners to detach. Those that refuse are released with the object.
    HRESULT Finalize() override
    {
        // The answer is dropped, so a refusal cannot stop the object from being finalised.
        m_manager.RemoveAllNotifies(true);
        return Base::Finalize();
    }

protected:
    HRESULT InitializeInstance(void* param) override
    {
        QRW_RETURN_IF_FAILED(Base::InitializeInstance(param));
        return m_model.Initialize();
    }

    // OwnLock comes from a base that depends on a template parameter, so the name is found only
    // through `this->`.
    HRESULT NotifyAllModified() final { return m_model.NotifyAllModified(this->OwnLock()); }
    HRESULT ForEachLinkedObject() final { return m_model.ForEachLinkedObject(this->OwnLock()); }

    Manager& NotifyManager() { return m_manager; }
    CQRWCPP_NotifyModel& NotifyModel() { return m_model; }

private:
    // Declared before m_model, which is built with a reference to it: members are constructed in
    // this order and destroyed in reverse, so the manager outlives the model.
    Manager m_manager{this};
    CQRWCPP_NotifyModel m_model{*this, m_manager};
};

} // namespace QRWApiLib
