#pragma once

#include "host/Arbiter.h"
#include "host/HostObject.h"
#include "qrw/SynchronizedObject.h"

namespace StandIn {

/// Counts the locks and modifications of one object, and tells it when to carry them on to its neighbours.
///
/// Both belong to a thread, nest, and exclude those of other threads. Keys, tokens and contexts are not needed.
class Synchronizer final : public HostObject<IQRW_ObjectSynchronizer> {
public:
    /// The arbiter must outlive it.
    Synchronizer(Ledger& ledger, Arbiter& arbiter, bool enabled);
    ~Synchronizer() override;

    BOOL QRW_CALL IsSynchronizationEnabled() override { return m_enabled; }

    HRESULT QRW_CALL BeginLock(u32 key, u32 token, BOOL* first, u32* lockToken) override;
    HRESULT QRW_CALL ConfirmLock(u32 key, u32 token, BOOL* retry) override;
    HRESULT QRW_CALL AbortLock(u32 token) override;
    HRESULT QRW_CALL BeginUnlock(u32 key, BOOL* last, u32* lockToken) override;
    HRESULT QRW_CALL EndUnlock(u32 key) override;

    HRESULT QRW_CALL EnterModify(IUnknown* context, BOOL* first) override;
    HRESULT QRW_CALL LeaveModify(BOOL* last) override;
    HRESULT QRW_CALL BeginValidateModify(BOOL* need, BOOL* retry) override;
    HRESULT QRW_CALL CommitValidateModify() override;
    HRESULT QRW_CALL AbortValidateModify() override;
    /// Another thread may end a modification, unless its changes must still reach objects that the opener holds.
    HRESULT QRW_CALL BeginEndModify(BOOL linksChanged, BOOL* fire) override;
    HRESULT QRW_CALL FinishEndModify() override;

private:
    using Thread = Arbiter::Thread;

    Arbiter::Guard Arbitrate();
    bool HasEntryOf(const Thread& thread) const { return m_claim.modifier == &thread && m_entries > 0; }
    void GrantLock(Thread& thread);
    void OpenEntry();
    void WithdrawEntry();
    void ReleaseLock();
    void ReleaseModificationIfOver();

    Arbiter& m_arbiter;
    const bool m_enabled;

    // Guarded by the arbiter's mutex.
    Arbiter::Claim m_claim;
    int m_locks = 0;
    bool m_modifiedOnLoan = false;
    int m_entries = 0;               // Entered and not yet validated.
    int m_open = 0;                  // Validated and not yet ended.
    int m_ending = 0;                // Ended, and still telling the listeners.
    bool m_listenersEntered = false; // Drawn in, and neither validated nor let go yet.
};

} // namespace StandIn
