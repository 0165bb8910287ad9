// The brackets around every change of an object, and around work during which it must not change.
#pragma once

#include "framework/object/Locks.h"
#include "framework/object/ScopeGuard.h"
#include "qrw/SynchronizedObject.h"

#include <utility>

namespace QRWApiLib {

struct CQRWCPP_ModifyManagerBase {
    static HRESULT Begin(IQRW_SynchronizedObject& object) { return object.BeginModify(); }
    static void End(IQRW_SynchronizedObject& object) { object.EndModify(); }
};

struct CQRWCPP_ForbidModifyManagerBase {
    static HRESULT Begin(IQRW_SynchronizedObject& object) { return object.Lock(); }
    static void End(IQRW_SynchronizedObject& object) { object.Unlock(); }
};

/// One modification. The changes reported inside it reach the listeners when the outermost one ends.
using CQRWCPP_ModifyManager = CQRWCPP_InitializeAndFinalizeBaseT<CQRWCPP_ModifyManagerBase, IQRW_SynchronizedObject>;

/// Keeps the object, and everything upstream of it, locked.
using CQRWCPP_ForbidModifyManager =
    CQRWCPP_InitializeAndFinalizeBaseT<CQRWCPP_ForbidModifyManagerBase, IQRW_SynchronizedObject>;

/// The host's bracket and then the object's write lock: the one order that cannot deadlock. The lock goes first at the
/// end, so listeners are called with it free.
template <class Bracket>
class CQRWCPP_WriteScopeT {
public:
    CQRWCPP_WriteScopeT(IQRW_SynchronizedObject& object, CQRWCPP_ReaderWriterLockImpl& lock)
        : m_bracket(&object), m_result(m_bracket.Result())
    {
        if (SUCCEEDED(m_result))
            m_result = lock.LockWrite();
        if (SUCCEEDED(m_result))
            m_locked = &lock;
    }

    ~CQRWCPP_WriteScopeT() { Unlock(); }

    HRESULT Result() const { return m_result; }

    /// Lets the lock go before the bracket ends, for what must still happen inside the change but may call out.
    void Unlock()
    {
        if (m_locked)
            std::exchange(m_locked, nullptr)->UnlockWrite();
    }

private:
    Bracket m_bracket;
    HRESULT m_result;
    CQRWCPP_ReaderWriterLockImpl* m_locked = nullptr;
};

/// For a change that listeners are to hear of.
using CQRWCPP_ModifyScope = CQRWCPP_WriteScopeT<CQRWCPP_ModifyManager>;
/// For a change that is the object's own affair.
using CQRWCPP_ExclusiveScope = CQRWCPP_WriteScopeT<CQRWCPP_ForbidModifyManager>;

} // namespace QRWApiLib
