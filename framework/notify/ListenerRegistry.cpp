#include "framework/notify/ListenerRegistry.h"

#include <chrono>
#include <utility>

namespace QRWApiLib {

namespace {

using Object = IQRW_SynchronizedObject;

} // namespace

CQRWCPP_NotifyManager::Target::Target(IQRW_Notify& listener) : m_use(&listener), m_object(m_use.Target())
{
    if (m_use.IsOurs())
        return;
    m_result = listener.GetSynchronizedObject(&m_object);
    if (FAILED(m_result))
        m_object = nullptr;
    m_reference = CQRWCPP_InterfacePtr<Object>::Adopt(m_object);
}

template <class Work>
HRESULT CQRWCPP_NotifyManager::Writing(Work work)
{
    ++m_waitingRegistrations;
    const CQRWCPP_WriteLockGuard lock(m_ownerLock);
    --m_waitingRegistrations;
    QRW_RETURN_IF_FAILED(lock.Result());
    return CatchExceptions(work);
}

template <class Operation, class... Arguments>
HRESULT CQRWCPP_NotifyManager::CallNotifySynchronizedObject(const Registration& registration, Operation operation,
                                                            Arguments... arguments)
{
    const Target target(*registration.listener);
    return target.Get() ? (target.Get()->*operation)(arguments...) : S_FALSE;
}

void CQRWCPP_NotifyManager::GiveWayToRegistrations() const
{
    // Bounded, because the caller may itself be inside the walk that the registration is waiting for. A pause is a
    // whole millisecond: Windows sleeps in milliseconds, and a shorter pause there gives the registration no time.
    constexpr int kMostPauses = 50;
    for (int pause = 0; pause < kMostPauses && m_waitingRegistrations > 0; ++pause)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HRESULT CQRWCPP_NotifyManager::AddNotify(IQRW_Notify* listener)
{
    return Writing([&] { return Register(listener, true); });
}

HRESULT CQRWCPP_NotifyManager::TryAddNotify(IQRW_Notify* listener)
{
    return Writing([&] { return Register(listener, false); });
}

HRESULT CQRWCPP_NotifyManager::Register(IQRW_Notify* listener, bool mayJoinAnyThread)
{
    if (!listener)
        return E_POINTER;
    if (const auto found = m_listeners.find(listener); found != m_listeners.end()) {
        ++found->second.count;
        return S_OK;
    }

    // The entry is allocated first, so that nothing can fail once the listener is inside the modification.
    Listeners newcomer;
    Registration& registration = newcomer[listener];
    registration.listener = listener;
    registration.count = 1;
    if (IsValidated()) {
        // As in every walk, a listener whose object cannot be had takes no part.
        const Target target(*listener);
        if (target.Get()) {
            if (!mayJoinAnyThread && m_validatedBy.load() != std::this_thread::get_id())
                return S_FALSE;
            QRW_RETURN_IF_FAILED(target.Get()->BeginModify());
        }
    }
    registration.reference = listener;
    m_listeners.merge(newcomer);
    return S_OK;
}

HRESULT CQRWCPP_NotifyManager::RemoveNotify(IQRW_Notify* listener)
{
    return Writing([&] {
        if (!listener)
            return E_POINTER;
        const auto found = m_listeners.find(listener);
        if (found == m_listeners.end())
            return S_OK;
        if (found->second.count > 1) {
            --found->second.count;
            return S_OK;
        }
        if (IsValidated())
            QRW_RETURN_IF_FAILED(CallNotifySynchronizedObject(found->second, &Object::EndModify));
        // Out of the map before it is released, since its Release may come back here.
        const auto leaver = m_listeners.extract(listener);
        return S_OK;
    });
}

bool CQRWCPP_NotifyManager::IsRegistered(IQRW_Notify* listener)
{
    const CQRWCPP_ReadLockGuard lock(m_ownerLock);
    return m_listeners.contains(listener);
}

HRESULT CQRWCPP_NotifyManager::TakeSnapshot(Snapshot& listeners)
{
    return Reading([&] {
        listeners.reserve(m_listeners.size());
        for (const auto& [key, registration] : m_listeners)
            listeners.push_back(registration.reference);
        return S_OK;
    });
}

HRESULT CQRWCPP_NotifyManager::RemoveAllNotifies(bool detach)
{
    // Asked with the lock free, as every event is; each answers by removing itself, or not.
    if (detach)
        QRW_RETURN_IF_FAILED(SendToEach([&](IQRW_Notify& listener) { return ReleaseNotify(listener); }));
    Listeners leavers;
    QRW_RETURN_IF_FAILED(Writing([&] {
        leavers = std::exchange(m_listeners, {});
        return S_OK;
    }));
    // Released with the lock free, since a Release may come back here.
    return S_OK;
}

HRESULT CQRWCPP_NotifyManager::PropagateEnterModify(IUnknown* context)
{
    return ForEachNotify([&](const Registration& registration) {
        const HRESULT result = CallNotifySynchronizedObject(registration, &Object::EnterModify, context);
        if (FAILED(result))
            for (auto earlier = m_listeners.begin(); &earlier->second != &registration; ++earlier)
                CallNotifySynchronizedObject(earlier->second, &Object::LeaveModify);
        return result;
    });
}

HRESULT CQRWCPP_NotifyManager::PropagateLeaveModify()
{
    return ForEachNotify([](const Registration& registration) {
        return CallNotifySynchronizedObject(registration, &Object::LeaveModify);
    });
}

HRESULT CQRWCPP_NotifyManager::PropagateValidateModify(BOOL* retry)
{
    if (!retry)
        return E_POINTER;
    return Reading([&] {
        *retry = FALSE;
        for (auto each = m_listeners.cbegin(); each != m_listeners.cend(); ++each) {
            const HRESULT result = CallNotifySynchronizedObject(each->second, &Object::ValidateModify, retry);
            if (result == S_FALSE) {
                *retry = FALSE;
            } else if (FAILED(result) || *retry) {
                RollBackValidation(each);
                return FAILED(result) ? result : S_OK;
            }
        }
        m_validatedBy = std::this_thread::get_id();
        return S_OK;
    });
}

void CQRWCPP_NotifyManager::RollBackValidation(Listeners::const_iterator stopper)
{
    // Those after it have only entered, those before it have validated, and it has backed out by itself.
    for (auto later = std::next(stopper); later != m_listeners.cend(); ++later)
        CallNotifySynchronizedObject(later->second, &Object::LeaveModify);
    for (auto earlier = std::make_reverse_iterator(stopper); earlier != m_listeners.crend(); ++earlier)
        CallNotifySynchronizedObject(earlier->second, &Object::EndModify);
}

HRESULT CQRWCPP_NotifyManager::PropagateEndModify()
{
    // Each end may deliver that object's changes to its own listeners, who may call back here, so the ends go out with
    // the lock free. The copy and the flag change together: a listener added later does not join, and one removed
    // later is not ended by its removal, so each in the copy is ended here once.
    Snapshot listeners;
    const HRESULT copied = Reading([&] {
        listeners.reserve(m_listeners.size());
        for (const auto& [key, registration] : m_listeners)
            listeners.push_back(registration.reference);
        m_validatedBy = std::thread::id();
        return S_OK;
    });
    if (FAILED(copied))
        return EndModifyLocked();
    HRESULT firstFailure = S_OK;
    for (const auto& listener : listeners) {
        const HRESULT result = CatchExceptions([&] {
            const Target target(*listener);
            return target.Get() ? target.Get()->EndModify() : S_FALSE;
        });
        if (FAILED(result) && SUCCEEDED(firstFailure))
            firstFailure = result;
    }
    return firstFailure;
}

HRESULT CQRWCPP_NotifyManager::EndModifyLocked()
{
    // Without memory for the copy, no listener may be left inside the modification: they are ended under the lock.
    return Reading([&] {
        HRESULT firstFailure = S_OK;
        for (const auto& entry : m_listeners) {
            const HRESULT result =
                CatchExceptions([&] { return CallNotifySynchronizedObject(entry.second, &Object::EndModify); });
            if (FAILED(result) && SUCCEEDED(firstFailure))
                firstFailure = result;
        }
        m_validatedBy = std::thread::id();
        return firstFailure;
    });
}

} // namespace QRWApiLib
