// An object's listeners, and the walks that take their objects along into its modifications.
#pragma once

#include "framework/object/Errors.h"
#include "framework/object/Locks.h"
#include "platform/InterfacePtr.h"
#include "qrw/Notify.h"

#include <atomic>
#include <map>

namespace QRWApiLib {

/// Answered only by the module's own listeners, whose object removes them before it goes away.
///
/// A walk therefore needs no reference on that object, and must take none: should it turn out to be the last, the
/// object would remove its listener from inside the walk and wait for itself.
struct IQRWCPP_ChildNotify : IQRW_FilterNotify {
    static constexpr GUID kIid = "{6E0B5C1D-93A4-4F27-B8D2-41C7A05E3F96}"_guid;

    virtual IQRW_SynchronizedObject* QRW_CALL BorrowTarget() = 0;
};

/// Walks hold the owner lock for reading and visit each listener once, in ascending order of address. Adding and
/// removing hold it for writing, so of all the events only OnDetach may do either.
class CQRWCPP_NotifyManager {
public:
    CQRWCPP_NotifyManager(const CQRWCPP_NotifyManager&) = delete;
    CQRWCPP_NotifyManager& operator=(const CQRWCPP_NotifyManager&) = delete;

    /// Registrations are counted. A listener that comes or goes during a validated modification joins or leaves it.
    HRESULT AddNotify(IQRW_Notify* listener);
    HRESULT RemoveNotify(IQRW_Notify* listener);
    /// As AddNotify, but answers S_FALSE and adds nothing where one of the module's own filters would have to join.
    HRESULT AddNotifyUnlessChildJoins(IQRW_Notify* listener);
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
        CQRWCPP_InterfacePtr<IQRW_Notify> listener;
        IQRW_SynchronizedObject* childTarget; // Null for a listener of the host's.
        i32 count;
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
    ~CQRWCPP_NotifyManager() { RemoveAllNotifies(false); }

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

    HRESULT Register(IQRW_Notify* listener, bool childMayJoin);
    void RollBackValidation(Listeners::const_iterator stopper);

    CQRWCPP_ReaderWriterLockImpl m_ownerLock;
    std::atomic<i32> m_waitingRegistrations = 0;
    std::atomic<bool> m_validated = false; // The listeners' objects are inside a modification of ours.
    Listeners m_listeners;
};

} // namespace QRWApiLib
