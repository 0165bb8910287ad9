// An object's listeners, and the walks that take their objects along into its modifications.
#pragma once

#include "framework/object/Errors.h"
#include "framework/object/Locks.h"
#include "platform/InterfacePtr.h"
#include "qrw/Notify.h"

#include <atomic>
#include <map>
#include <thread>

namespace QRWApiLib {

/// Walks hold the owner lock for reading and visit each listener once, in ascending order of address. Adding and
/// removing hold it for writing, so of all the events only OnDetach may do either.
class CQRWCPP_NotifyManager {
public:
    CQRWCPP_NotifyManager(const CQRWCPP_NotifyManager&) = delete;
    CQRWCPP_NotifyManager& operator=(const CQRWCPP_NotifyManager&) = delete;

    /// Registrations are counted. A listener that comes or goes during a validated modification joins or leaves it.
    HRESULT AddNotify(IQRW_Notify* listener);
    HRESULT RemoveNotify(IQRW_Notify* listener);
    /// As AddNotify, but answers S_FALSE and adds nothing where the listener's object would have to join another
    /// thread's modification, whoever the listener belongs to.
    HRESULT TryAddNotify(IQRW_Notify* listener);
    /// With `detach` each listener is first asked to remove itself, and the first refusal ends the call.
    HRESULT RemoveAllNotifies(bool detach);

    /// A refusal takes the earlier listeners out again.
    HRESULT PropagateEnterModify(IUnknown* context);
    HRESULT PropagateLeaveModify();
    /// After a refusal or *retry no listener is left inside the modification.
    HRESULT PropagateValidateModify(BOOL* retry);
    /// Ends the modification of every listener, and answers the first failure.
    HRESULT PropagateEndModify();

    CQRWCPP_ReaderWriterLockImpl& OwnerLock() { return m_ownerLock; }
    /// Pauses, for a bounded time, while another thread waits to add or remove a listener.
    void GiveWayToRegistrations() const;

protected:
    struct Registration {
        IQRW_Notify* listener = nullptr;
        /// Null for a listener of the host's. One of our own filters removes its listener before it goes away, so a
        /// walk needs no reference on it, and must take none: should that turn out to be the last, the filter would
        /// remove its listener from inside the walk and wait for itself.
        IQRW_SynchronizedObject* ownFilter = nullptr;
        i32 count = 0;
        CQRWCPP_InterfacePtr<IQRW_Notify> reference;
    };

    /// The synchronised object behind a listener, if it has one, for the length of one visit.
    class Target {
    public:
        explicit Target(const Registration& registration);

        HRESULT Result() const { return m_result; }
        IQRW_SynchronizedObject* Get() const { return m_object; }

    private:
        CQRWCPP_InterfacePtr<IQRW_SynchronizedObject> m_reference;
        IQRW_SynchronizedObject* m_object;
        HRESULT m_result = S_OK;
    };

    CQRWCPP_NotifyManager() = default;
    ~CQRWCPP_NotifyManager() = default;

    /// Asks the listener to remove itself.
    virtual HRESULT ReleaseNotify(IQRW_Notify& listener) = 0;

    /// Visits the registrations up to the first failure.
    template <class Visit>
    HRESULT ForEachNotify(Visit visit)
    {
        return Reading([&] {
            for (const auto& [key, registration] : m_listeners)
                QRW_RETURN_IF_FAILED(visit(registration));
            return S_OK;
        });
    }

private:
    using Listeners = std::map<IQRW_Notify*, Registration>;

    template <class Work>
    HRESULT Reading(Work work)
    {
        const CQRWCPP_ReadLockGuard lock(m_ownerLock);
        return CatchExceptions(work);
    }

    template <class Work>
    HRESULT Writing(Work work);

    /// S_FALSE for a listener without a synchronised object, as from an object that takes no part.
    template <class Operation, class... Arguments>
    static HRESULT CallNotifySynchronizedObject(const Registration& registration, Operation operation,
                                                Arguments... arguments);

    HRESULT Register(IQRW_Notify* listener, bool mayJoinAnyThread);
    bool IsValidated() const { return m_validatedBy.load() != std::thread::id(); }
    void RollBackValidation(Listeners::const_iterator stopper);

    CQRWCPP_ReaderWriterLockImpl m_ownerLock;
    std::atomic<i32> m_waitingRegistrations = 0;
    /// The thread that took the listeners' objects into a modification of ours, while they are inside it.
    std::atomic<std::thread::id> m_validatedBy;
    Listeners m_listeners;
};

} // namespace QRWApiLib
