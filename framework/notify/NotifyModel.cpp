#include "framework/notify/NotifyModel.h"

#include "framework/notify/Guards.h"
#include "framework/notify/LinkGraph.h"
#include "framework/object/ModuleGlobals.h"

#include <algorithm>
#include <new>

namespace QRWApiLib {

CQRWCPP_NotifyModel::CQRWCPP_NotifyModel(IQRW_SynchronizedObject& object, CQRWCPP_ModifyNotifyManager& manager)
    : m_object(object), m_manager(manager)
{
}

CQRWCPP_NotifyModel::~CQRWCPP_NotifyModel()
{
    // Listeners that refused to detach go first, while an answer to their Release still finds the object whole.
    m_manager.RemoveAllNotifies(false);
    LinkGraph::RemoveAll(&m_object);
}

HRESULT CQRWCPP_NotifyModel::Initialize()
{
    if (!HasHost())
        return E_UNEXPECTED;
    QRW_RETURN_IF_FAILED(Made(GetHost()->CreateObjectSynchronizer(m_synchronizer.Put()), m_synchronizer));
    m_syncOff = !m_synchronizer->IsSynchronizationEnabled();
    if (!m_syncOff)
        m_manager.BoundOutcomeWaits();
    return S_OK;
}

HRESULT CQRWCPP_NotifyModel::LockWithToken(u32 key, u32 token)
{
    if (m_syncOff)
        return S_FALSE;
    for (BOOL retry = TRUE;;) {
        BOOL first = FALSE;
        u32 lockToken = 0;
        QRW_RETURN_IF_FAILED(m_synchronizer->BeginLock(key, token, &first, &lockToken));
        if (!first) {
            m_lockers.Add();
            return S_OK;
        }

        HRESULT result = m_linked.LockLinkedObjects(key, lockToken);
        if (SUCCEEDED(result)) {
            result = m_synchronizer->ConfirmLock(key, token, &retry);
            if (SUCCEEDED(result) && !retry) {
                m_lockers.Add();
                return S_OK;
            }
            m_linked.UnlockLinkedObjects(lockToken);
        }
        m_synchronizer->AbortLock(token);
        QRW_RETURN_IF_FAILED(result);
        // As in BeginModify.
        if (CQRWCPP_RequestScope::IsServing())
            return QRWCPP_E_LOCK_HELD_FOR_READING;
    }
}

HRESULT CQRWCPP_NotifyModel::UnlockWithKey(u32 key)
{
    if (m_syncOff)
        return S_FALSE;
    m_lockers.Remove();
    BOOL last = FALSE;
    u32 lockToken = 0;
    m_synchronizer->BeginUnlock(key, &last, &lockToken);
    if (last) {
        // Inputs that were removed under the lock are finalised only once the host knows that it has ended.
        const auto unlocked = m_linked.UnlockLinkedObjects(lockToken);
        m_synchronizer->EndUnlock(key);
    }
    return S_OK;
}

bool CQRWCPP_NotifyModel::MayWaitForLock() const
{
    return m_syncOff || !CQRWCPP_RequestScope::IsServing() || m_lockers.HasThisThread();
}

bool CQRWCPP_NotifyModel::Lockers::HasThisThread() const
{
    const std::scoped_lock lock(m_mutex);
    return std::ranges::find(m_counts, std::this_thread::get_id(), &Count::first) != m_counts.end();
}

void CQRWCPP_NotifyModel::Lockers::Add()
{
    const std::thread::id self = std::this_thread::get_id();
    const std::scoped_lock lock(m_mutex);
    if (const auto found = std::ranges::find(m_counts, self, &Count::first); found != m_counts.end()) {
        ++found->second;
        return;
    }
    // Without the memory to note it the lock still holds; this thread only loses its claim to lock it again from
    // inside a request.
    try {
        m_counts.emplace_back(self, 1);
    } catch (const std::bad_alloc&) {
    }
}

void CQRWCPP_NotifyModel::Lockers::Remove()
{
    const std::scoped_lock lock(m_mutex);
    const auto found = std::ranges::find(m_counts, std::this_thread::get_id(), &Count::first);
    if (found != m_counts.end() && --found->second == 0) {
        *found = m_counts.back();
        m_counts.pop_back();
    }
}

HRESULT CQRWCPP_NotifyModel::BeginModify()
{
    for (;;) {
        BOOL retry = FALSE;
        QRW_RETURN_IF_FAILED(EnterModify(nullptr));
        QRW_RETURN_IF_FAILED(ValidateModify(&retry));
        if (!retry)
            return S_OK;
        // Whoever is in the way may be waiting for the readers of the request that this thread serves.
        if (CQRWCPP_RequestScope::IsServing())
            return QRWCPP_E_LOCK_HELD_FOR_READING;
        // Each pass holds the owner lock for reading, and that lock prefers readers. Passes in close succession would
        // keep out a filter that is removing its listener, whose modification may be the very one that they wait for.
        m_manager.GiveWayToRegistrations();
    }
}

HRESULT CQRWCPP_NotifyModel::EnterModify(IUnknown* context)
{
    if (m_syncOff)
        return S_FALSE;
    const CQRWCPP_ReadLockGuard lock(m_manager.OwnerLock());
    BOOL first = FALSE;
    QRW_RETURN_IF_FAILED(m_synchronizer->EnterModify(context, &first));
    if (!first)
        return S_OK;
    const HRESULT result = m_manager.PropagateEnterModify(context ? context : m_synchronizer.Get());
    if (FAILED(result)) {
        BOOL last = FALSE;
        m_synchronizer->LeaveModify(&last);
    }
    return result;
}

HRESULT CQRWCPP_NotifyModel::LeaveModify()
{
    if (m_syncOff)
        return S_FALSE;
    const CQRWCPP_ReadLockGuard lock(m_manager.OwnerLock());
    BOOL last = FALSE;
    m_synchronizer->LeaveModify(&last);
    return last ? m_manager.PropagateLeaveModify() : S_OK;
}

HRESULT CQRWCPP_NotifyModel::ValidateModify(BOOL* retry)
{
    if (!retry)
        return E_POINTER;
    const CQRWCPP_ReadLockGuard lock(m_manager.OwnerLock());
    *retry = FALSE;
    if (!m_syncOff)
        QRW_RETURN_IF_FAILED(ValidateWithHost(retry));
    if (!*retry)
        m_manager.BeginModify();
    return S_OK;
}

HRESULT CQRWCPP_NotifyModel::ValidateWithHost(BOOL* retry)
{
    BOOL need = FALSE;
    m_synchronizer->BeginValidateModify(&need, retry);
    if (*retry) {
        BOOL last = FALSE;
        m_synchronizer->LeaveModify(&last);
        return S_OK;
    }
    if (!need)
        return S_OK;
    const HRESULT result = m_manager.PropagateValidateModify(retry);
    if (FAILED(result) || *retry)
        m_synchronizer->AbortValidateModify();
    else
        m_synchronizer->CommitValidateModify();
    return result;
}

HRESULT CQRWCPP_NotifyModel::EndModify()
{
    // Delivered with the owner lock free, like every event. A listener that comes or goes meanwhile joins or leaves
    // the modification by itself, so the end below still finds each listener inside it once.
    const std::optional<HRESULT> delivered = m_manager.EndModify();
    if (!delivered)
        return E_INVALIDARG;
    // The modification is closed whatever the listeners said, so nobody may be left inside it. The listeners' ends go
    // out with the owner lock free too, since each may deliver its own object's changes.
    const HRESULT ended = m_syncOff ? S_OK : CatchExceptions([&] { return EndWithHost(); });
    return FAILED(*delivered) ? *delivered : ended;
}

HRESULT CQRWCPP_NotifyModel::EndWithHost()
{
    BOOL fire = FALSE;
    m_synchronizer->BeginEndModify(m_linked.TakeChanged(), &fire);
    if (!fire)
        return S_OK;
    const HRESULT result = m_manager.PropagateEndModify();
    m_synchronizer->FinishEndModify();
    return result;
}

HRESULT CQRWCPP_NotifyModel::AddNotify(IQRW_Notify* listener)
{
    if (const HRESULT result = m_manager.TryAddNotify(listener); result != S_FALSE)
        return result;
    // No listener's object may join another thread's modification. The join would make this thread its modifier, so
    // the delivery at that modification's end, which opens one of the object's own on the other thread, would wait for
    // it for ever; one of our filters would also meet its next RemoveNotify head on. The lock waits for the end.
    const CQRWCPP_ForbidModifyManager lock(&m_object);
    QRW_RETURN_IF_FAILED(lock.Result());
    return m_manager.AddNotify(listener);
}

HRESULT CQRWCPP_NotifyModel::AddLinkedObject(IQRW_SynchronizedObject* object)
{
    if (!object)
        return m_syncOff ? S_FALSE : E_POINTER;
    QRW_RETURN_IF_FAILED(LinkGraph::Add(&m_object, object));
    const HRESULT result = m_syncOff ? S_FALSE : m_linked.Add(object);
    if (FAILED(result))
        LinkGraph::Remove(&m_object, object);
    return result;
}

HRESULT CQRWCPP_NotifyModel::RemoveLinkedObject(IQRW_SynchronizedObject* object)
{
    if (!object)
        return m_syncOff ? S_FALSE : E_POINTER;
    const HRESULT result = m_syncOff ? S_FALSE : m_linked.Remove(object);
    if (SUCCEEDED(result))
        LinkGraph::Remove(&m_object, object);
    return result;
}

bool CQRWCPP_NotifyModel::WouldCloseCycle(IQRW_SynchronizedObject* object) const
{
    return LinkGraph::WouldCloseCycle(&m_object, object);
}

HRESULT CQRWCPP_NotifyModel::NotifyAllModified(CQRWCPP_ReaderWriterLockImpl& mainLock)
{
    const CQRWCPP_ModifyScope scope(m_object, mainLock);
    QRW_RETURN_IF_FAILED(scope.Result());
    return m_manager.NotifyModifyAll();
}

HRESULT CQRWCPP_NotifyModel::ForEachLinkedObject(CQRWCPP_ReaderWriterLockImpl& mainLock)
{
    const CQRWCPP_ForbidModifyManager forbid(&m_object);
    QRW_RETURN_IF_FAILED(forbid.Result());
    const CQRWCPP_ReadLockGuard lock(mainLock);
    return m_linked.ForEachLinkedObject();
}

} // namespace QRWApiLib
