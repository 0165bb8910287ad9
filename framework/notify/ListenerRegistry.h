// An object's listeners, and the walks that take their objects along into its modifications.
#pragma once

#include "framework/notify/FilterNotify.h"
#include "framework/object/Errors.h"
#include "framework/object/Locks.h"
#include "platform/InterfacePtr.h"
#include "qrw/Notify.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace QRWApiLib {

/// Each walk visits each listener once, in ascending order of address. The walks that take the listeners' objects into
/// a modification, and back out of one that failed, hold the owner lock for reading, and adding and removing hold it
/// for writing. Events, the ends of modifications and the requests to detach go out from a copy of the listeners with
/// the lock free, so that a listener may add or remove listeners from inside any of them: one that has been removed
/// hears nothing more, and one that has been added hears the next event. The copy costs an allocation and a reference
/// on each listener for each event; a buffer kept for it would have to serve nested and concurrent events at once.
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
    /// With `detach` each listener is first asked to remove itself, with the owner lock free, and the first refusal
    /// ends the call.
    HRESULT RemoveAllNotifies(bool detach);

    /// A refusal takes the earlier listeners out again.
    HRESULT PropagateEnterModify(IUnknown* context);
    HRESULT PropagateLeaveModify();
    /// After a refusal or *retry no listener is left inside the modification.
    HRESULT PropagateValidateModify(BOOL* retry);
    /// Ends the modification of every listener, with the owner lock free, and answers the first failure.
    HRESULT PropagateEndModify();

    CQRWCPP_ReaderWriterLockImpl& OwnerLock() { return m_ownerLock; }
    /// Pauses, for a bounded time, while another thread waits to add or remove a listener.
    void GiveWayToRegistrations() const;

protected:
    struct Registration {
        IQRW_Notify* listener = nullptr;
        i32 count = 0;
        CQRWCPP_InterfacePtr<IQRW_Notify> reference;
    };

    /// The synchronised object behind a listener, if it has one, for the length of one visit. One of our own filters
    /// is had without a reference, and is not deleted before the visit ends: a reference, should it turn out to be
    /// the last, would finalise the filter inside the visit.
    class Target {
    public:
        explicit Target(IQRW_Notify& listener);

        HRESULT Result() const { return m_result; }
        IQRW_SynchronizedObject* Get() const { return m_object; }

    private:
        CQRWCPP_FilterNotifyUse m_use;
        CQRWCPP_InterfacePtr<IQRW_SynchronizedObject> m_reference;
        IQRW_SynchronizedObject* m_object;
        HRESULT m_result = S_OK;
    };

    CQRWCPP_NotifyManager() = default;
    ~CQRWCPP_NotifyManager() = default;

    /// Asks the listener to remove itself.
    virtual HRESULT ReleaseNotify(IQRW_Notify& listener) = 0;

    /// Visits the registrations up to the first failure, under the owner lock.
    template <class Visit>
    HRESULT ForEachNotify(Visit visit)
    {
        return Reading([&] {
            for (const auto& [key, registration] : m_listeners)
                QRW_RETURN_IF_FAILED(visit(registration));
            return S_OK;
        });
    }

    /// Sends an event to the listeners up to the first failure, with the owner lock free. A listener that has been
    /// removed since the event began is passed over.
    template <class Send>
    HRESULT SendToEach(Send send)
    {
        Snapshot listeners;
        QRW_RETURN_IF_FAILED(TakeSnapshot(listeners));
        for (const auto& listener : listeners) {
            if (IsRegistered(listener.Get()))
                QRW_RETURN_IF_FAILED(CatchExceptions([&] { return send(*listener); }));
        }
        return S_OK;
    }

    bool IsRegistered(IQRW_Notify* listener);

private:
    using Listeners = std::map<IQRW_Notify*, Registration>;
    using Snapshot = std::vector<CQRWCPP_InterfacePtr<IQRW_Notify>>;

    HRESULT TakeSnapshot(Snapshot& listeners);
    HRESULT EndModifyLocked();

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

    // A listener may be added or removed from inside any event, a request's included.
    CQRWCPP_ReaderWriterLockImpl m_ownerLock{CQRWCPP_ReaderWriterLockImpl::ServingWriters::kWait};
    std::atomic<i32> m_waitingRegistrations = 0;
    /// The thread that took the listeners' objects into a modification of ours, while they are inside it.
    std::atomic<std::thread::id> m_validatedBy;
    Listeners m_listeners;
};

} // namespace QRWApiLib
