#pragma once

#include "framework/notify/LinkedObjects.h"
#include "framework/notify/NotifyManager.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace QRWApiLib {

/// One object's side of the lock and modify protocols. The host's synchroniser decides who goes when; this carries its
/// answers upstream to the linked objects and downstream to the listeners.
///
/// With synchronisation off, changes are still collected and delivered, and cycles still refused.
class CQRWCPP_NotifyModel {
public:
    CQRWCPP_NotifyModel(IQRW_SynchronizedObject& object, CQRWCPP_ModifyNotifyManager& manager);
    ~CQRWCPP_NotifyModel();

    /// Obtains the synchroniser. Until that has succeeded, synchronisation is off.
    HRESULT Initialize();

    HRESULT LockWithToken(u32 key, u32 token);
    /// False for a thread that serves a request and does not hold the lock already. A call that the contract lets
    /// refuse from inside a request, and that would only wait for the lock there, asks this first: the holder may be
    /// waiting for that request's readers, where the host cannot see it.
    bool MayWaitForLock() const;
    HRESULT UnlockWithKey(u32 key);

    HRESULT BeginModify();
    HRESULT EnterModify(IUnknown* context);
    HRESULT LeaveModify();
    HRESULT ValidateModify(BOOL* retry);
    HRESULT EndModify();

    HRESULT AddNotify(IQRW_Notify* listener);

    /// Links are counted and hold no reference. E_INVALIDARG for one that would close a cycle, else S_FALSE with
    /// synchronisation off.
    HRESULT AddLinkedObject(IQRW_SynchronizedObject* object);
    HRESULT RemoveLinkedObject(IQRW_SynchronizedObject* object);
    bool WouldCloseCycle(IQRW_SynchronizedObject* object) const;

    HRESULT NotifyAllModified(CQRWCPP_ReaderWriterLockImpl& mainLock);
    HRESULT ForEachLinkedObject(CQRWCPP_ReaderWriterLockImpl& mainLock);

private:
    /// The threads that hold the object's lock, and how often each.
    class Lockers {
    public:
        bool HasThisThread() const;
        void Add();
        void Remove();

    private:
        using Count = std::pair<std::thread::id, i32>;
        mutable std::mutex m_mutex; // Held for no call out.
        std::vector<Count> m_counts;
    };

    HRESULT ValidateWithHost(BOOL* retry);
    HRESULT EndWithHost();

    IQRW_SynchronizedObject& m_object;
    CQRWCPP_ModifyNotifyManager& m_manager;
    CQRWCPP_LinkedObjects m_linked;
    CQRWCPP_InterfacePtr<IQRW_ObjectSynchronizer> m_synchronizer;
    bool m_syncOff = true;
    Lockers m_lockers;
};

} // namespace QRWApiLib
