// Locking and modifying an object, as arbitrated by the host.
//
// A lock travels upstream, to the object's inputs. A modification travels downstream, to its listeners.
#pragma once

#include "qrw/Unknown.h"

/// Slots 4 to 8, 10 and 11 answer S_FALSE when the host has switched synchronisation off.
struct IQRW_SynchronizedObject : IUnknown {
    static constexpr GUID kIid = "{157DC845-FB6D-4073-971F-0596FA7719D2}"_guid;

    /// The object's identity, with no reference added.
    virtual IUnknown* QRW_CALL GetUnknown() = 0; // 3

    /// Locks the object and everything upstream of it. Keys and tokens mean what the host's synchroniser makes of them.
    virtual HRESULT QRW_CALL Lock() = 0;                            // 4
    virtual HRESULT QRW_CALL LockWithKey(u32 key) = 0;              // 5
    virtual HRESULT QRW_CALL LockWithToken(u32 key, u32 token) = 0; // 6
    virtual HRESULT QRW_CALL Unlock() = 0;                          // 7
    virtual HRESULT QRW_CALL UnlockWithKey(u32 key) = 0;            // 8

    /// Opens a modification: EnterModify and ValidateModify, repeated until no retry is asked for.
    virtual HRESULT QRW_CALL BeginModify() = 0; // 9
    /// Draws the object and its listeners into a modification that is not yet agreed.
    virtual HRESULT QRW_CALL EnterModify(IUnknown* context) = 0; // 10
    /// Withdraws an entry that was not validated.
    virtual HRESULT QRW_CALL LeaveModify() = 0; // 11
    /// Turns an entry into an open modification, or sets *retry.
    virtual HRESULT QRW_CALL ValidateModify(BOOL* retry) = 0; // 12
    /// Closes a modification. The outermost one tells the listeners what changed.
    virtual HRESULT QRW_CALL EndModify() = 0; // 13
};

/// Diagnostic entries that every synchronised object offers.
struct IQRW_DebugSynchronizedObject : IUnknown {
    static constexpr GUID kIid = "{DB9B7075-EBCC-40EC-8661-F8D34E93DFC0}"_guid;

    /// Tells the listeners that everything changed.
    virtual HRESULT QRW_CALL NotifyAllModified() = 0; // 3
    /// Has a filter send its listeners an empty status text.
    virtual HRESULT QRW_CALL ClearStatus() = 0; // 4
    /// Calls this same slot on every object upstream, depth first.
    virtual HRESULT QRW_CALL ForEachLinkedObject() = 0; // 5
};

/// The host's partner of one object. It decides nesting, waiting and retries; the object only follows its answers.
struct IQRW_ObjectSynchronizer : IUnknown {
    /// Asked once. After FALSE the object calls nothing but Release.
    virtual BOOL QRW_CALL IsSynchronizationEnabled() = 0; // 3
    QRW_PLACEHOLDER_SLOTS(4);

    /// After *first the object locks its inputs with *lockToken and goes on to ConfirmLock or AbortLock.
    virtual HRESULT QRW_CALL BeginLock(u32 key, u32 token, BOOL* first, u32* lockToken) = 0; // 5
    /// After *retry the object undoes the attempt, calls AbortLock and begins again.
    virtual HRESULT QRW_CALL ConfirmLock(u32 key, u32 token, BOOL* retry) = 0; // 6
    virtual HRESULT QRW_CALL AbortLock(u32 token) = 0;                         // 7
    /// After *last the object unlocks its inputs with *lockToken and calls EndUnlock.
    virtual HRESULT QRW_CALL BeginUnlock(u32 key, BOOL* last, u32* lockToken) = 0; // 8
    virtual HRESULT QRW_CALL EndUnlock(u32 key) = 0;                               // 9

    /// After *first the object draws its listeners in.
    virtual HRESULT QRW_CALL EnterModify(IUnknown* context, BOOL* first) = 0; // 10
    /// After *last the object lets its listeners go.
    virtual HRESULT QRW_CALL LeaveModify(BOOL* last) = 0; // 11
    /// After *retry the object leaves and enters anew; after *need it validates its listeners, then commits or aborts.
    virtual HRESULT QRW_CALL BeginValidateModify(BOOL* need, BOOL* retry) = 0; // 12
    virtual HRESULT QRW_CALL CommitValidateModify() = 0;                       // 13
    /// Also withdraws the entry.
    virtual HRESULT QRW_CALL AbortValidateModify() = 0; // 14
    /// After *fire the object ends its listeners' modifications and calls FinishEndModify.
    virtual HRESULT QRW_CALL BeginEndModify(BOOL linksChanged, BOOL* fire) = 0; // 15
    virtual HRESULT QRW_CALL FinishEndModify() = 0;                             // 16
};
