#include "host/Synchronizer.h"

#include <algorithm>

namespace StandIn {

namespace {

template <class T>
bool EraseOne(std::vector<const T*>& list, const T* item)
{
    const auto found = std::ranges::find(list, item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

Synchronizer::Synchronizer(Ledger& ledger, Arbiter& arbiter, bool enabled)
    : HostObject(ledger), m_arbiter(arbiter), m_enabled(enabled)
{
}

Synchronizer::~Synchronizer()
{
    const Arbiter::Guard guard(m_arbiter.m_mutex);
    m_arbiter.Forget(m_claim);
}

Arbiter::Guard Synchronizer::Arbitrate()
{
    if (!m_enabled)
        m_ledger.Complain("a synchroniser was called with synchronisation off");
    return Arbiter::Guard(m_arbiter.m_mutex);
}

HRESULT Synchronizer::BeginLock(u32, u32, BOOL* first, u32* lockToken)
{
    *first = FALSE;
    *lockToken = 0;
    QRW_RETURN_IF_FAILED(m_ledger.Admit("BeginLock"));
    auto guard = Arbitrate();
    Thread& thread = m_arbiter.ThisThread();

    const bool outermost = thread.unconfirmedLocks == 0;
    if (outermost) {
        thread.wantsModification = false;
        do
            QRW_RETURN_IF_FAILED(m_arbiter.BeginPass(guard, m_claim, thread));
        while (!m_arbiter.MayTake(m_claim, thread));
    } else if (thread.refused || !m_arbiter.MayTake(m_claim, thread)) {
        // Only ConfirmLock can ask for a retry. So this passes for a nested lock, and the outermost one is turned down.
        m_arbiter.Refuse(m_claim, thread);
        thread.feigned.push_back(&m_claim);
        return S_OK;
    }

    ++m_locks;
    if (!m_claim.locker) {
        m_claim.locker = &thread;
        ++thread.held;
        ++thread.unconfirmedLocks;
        *first = TRUE;
        return S_OK;
    }
    if (m_claim.locker != &thread)
        ++thread.borrowed;
    if (outermost)
        GrantLock(thread);
    return S_OK;
}

void Synchronizer::GrantLock(Thread& thread)
{
    thread.lockedByName.push_back(&m_claim);
    m_arbiter.EndRequest(thread);
}

HRESULT Synchronizer::ConfirmLock(u32, u32, BOOL* retry)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("ConfirmLock"));
    const auto guard = Arbitrate();
    Thread& thread = *m_claim.locker;
    *retry = thread.unconfirmedLocks == 1 && thread.refused;
    if (!*retry && --thread.unconfirmedLocks == 0)
        GrantLock(thread);
    return S_OK;
}

HRESULT Synchronizer::AbortLock(u32)
{
    const auto guard = Arbitrate();
    Thread& thread = *m_claim.locker;
    if (--thread.unconfirmedLocks == 0 && !thread.refused)
        m_arbiter.EndRequest(thread);
    ReleaseLock();
    return S_OK;
}

HRESULT Synchronizer::BeginUnlock(u32, BOOL* last, u32* lockToken)
{
    *last = FALSE;
    *lockToken = 0;
    const auto guard = Arbitrate();
    Thread& thread = m_arbiter.ThisThread();
    if (EraseOne(thread.feigned, &m_claim))
        return S_OK;
    if (m_locks == 0 || m_claim.unlocker || !Arbiter::IsLockedBy(m_claim, thread)) {
        m_ledger.Complain("an object was unlocked by a thread that had not locked it");
        return E_UNEXPECTED;
    }
    if (thread.unconfirmedLocks == 0 && thread.unfinishedUnlocks == 0)
        EraseOne(thread.lockedByName, &m_claim);
    *last = --m_locks == 0;
    if (*last) {
        ++thread.unfinishedUnlocks;
        m_claim.unlocker = &thread;
    }
    if (m_claim.locker != &thread) {
        --thread.borrowed;
        m_arbiter.Released(thread);
    }
    return S_OK;
}

HRESULT Synchronizer::EndUnlock(u32)
{
    const auto guard = Arbitrate();
    if (!m_claim.unlocker) {
        m_ledger.Complain("an unlock was finished that had not begun");
        return E_UNEXPECTED;
    }
    --std::exchange(m_claim.unlocker, nullptr)->unfinishedUnlocks;
    ReleaseLock();
    return S_OK;
}

void Synchronizer::ReleaseLock()
{
    Thread& thread = *std::exchange(m_claim.locker, nullptr);
    m_locks = 0;
    --thread.held;
    m_arbiter.Released(thread);
}

HRESULT Synchronizer::EnterModify(IUnknown*, BOOL* first)
{
    *first = FALSE;
    QRW_RETURN_IF_FAILED(m_ledger.Admit("EnterModify"));
    auto guard = Arbitrate();
    Thread& thread = m_arbiter.ThisThread();
    thread.wantsModification = true;
    if (thread.unvalidatedEntries == 0)
        QRW_RETURN_IF_FAILED(m_arbiter.BeginPass(guard, m_claim, thread));
    if (!m_arbiter.MayTake(m_claim, thread)) {
        // No entry is noted and no listener drawn in, which is what lets the validation ask for a retry.
        m_arbiter.Refuse(m_claim, thread);
        return S_OK;
    }

    if (!m_claim.modifier) {
        m_claim.modifier = &thread;
        ++thread.held;
        m_modifiedOnLoan = m_claim.locker && m_claim.locker != &thread;
        thread.borrowed += m_modifiedOnLoan;
    }
    ++m_entries;
    ++thread.unvalidatedEntries;
    *first = m_open == 0 && !std::exchange(m_listenersEntered, true);
    return S_OK;
}

HRESULT Synchronizer::LeaveModify(BOOL* last)
{
    *last = FALSE;
    const auto guard = Arbitrate();
    if (HasEntryOf(m_arbiter.ThisThread())) {
        *last = m_entries == 1 && std::exchange(m_listenersEntered, false);
        WithdrawEntry();
    }
    return S_OK;
}

HRESULT Synchronizer::BeginValidateModify(BOOL* need, BOOL* retry)
{
    const auto guard = Arbitrate();
    // There is no entry after a refusal, nor for an object that became a listener since the others entered. An entry
    // that came by a second path is worthless once the first has been rolled back.
    *retry = !HasEntryOf(m_arbiter.ThisThread()) || (m_open == 0 && !m_listenersEntered);
    *need = !*retry && m_open == 0;
    if (!*retry && !*need)
        OpenEntry();
    return S_OK;
}

HRESULT Synchronizer::CommitValidateModify()
{
    const auto guard = Arbitrate();
    m_listenersEntered = false;
    OpenEntry();
    return S_OK;
}

HRESULT Synchronizer::AbortValidateModify()
{
    const auto guard = Arbitrate();
    m_listenersEntered = false;
    WithdrawEntry();
    return S_OK;
}

void Synchronizer::OpenEntry()
{
    --m_entries;
    ++m_open;
    if (Thread& thread = *m_claim.modifier; --thread.unvalidatedEntries == 0)
        m_arbiter.EndRequest(thread);
}

void Synchronizer::WithdrawEntry()
{
    --m_entries;
    if (Thread& thread = *m_claim.modifier; --thread.unvalidatedEntries == 0 && !thread.refused)
        m_arbiter.EndRequest(thread);
    ReleaseModificationIfOver();
}

HRESULT Synchronizer::BeginEndModify(BOOL, BOOL* fire)
{
    *fire = FALSE;
    const auto guard = Arbitrate();
    if (m_open == 0) {
        m_ledger.Complain("a modification was ended that had not begun");
        return E_UNEXPECTED;
    }
    *fire = --m_open == 0;
    m_ending += *fire;
    return S_OK;
}

HRESULT Synchronizer::FinishEndModify()
{
    const auto guard = Arbitrate();
    --m_ending;
    ReleaseModificationIfOver();
    return S_OK;
}

void Synchronizer::ReleaseModificationIfOver()
{
    if (m_entries != 0 || m_open != 0 || m_ending != 0)
        return;
    Thread& thread = *std::exchange(m_claim.modifier, nullptr);
    --thread.held;
    thread.borrowed -= m_modifiedOnLoan;
    m_arbiter.Released(thread);
}

} // namespace StandIn
