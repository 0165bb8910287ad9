// The lock that each object carries for its own fields, and the guards that hold it.
#pragma once

#include "platform/Sync.h"
#include "qrw/Results.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace QRWApiLib {

/// A lock of any kind, for code that is handed one. It lives as long as its owner and is not counted.
struct IQRWCPP_SynchronizedObject {
    virtual HRESULT LockRead() = 0;
    virtual HRESULT UnlockRead() = 0;
    virtual HRESULT LockWrite() = 0;
    virtual HRESULT UnlockWrite() = 0;
    /// Turns the held write lock into a read lock.
    virtual HRESULT DowngradeWriteLock() = 0;

protected:
    ~IQRWCPP_SynchronizedObject() = default;
};

/// What LockWrite answers a thread that holds the lock for reading, and would wait for itself. It is the system's code
/// for a possible deadlock, which the host's synchroniser answers in the same plight.
inline constexpr HRESULT QRWCPP_E_LOCK_HELD_FOR_READING = HRESULT(0x8007046B);

/// Prefers readers, so read locks nest freely. A writer may lock again for reading or writing. It knows who holds it,
/// so a thread never waits for itself: a reader that asks to write is refused at once.
class CQRWCPP_ReaderWriterLockImpl {
public:
    /// Whether a thread that serves a request may wait here for other threads' readers. An object's own lock refuses
    /// it: those readers may be requests that wait for what the serving thread holds upstream. A lock that readers
    /// hold only for a walk that waits for nothing may let it wait.
    enum class ServingWriters { kRefused, kWait };

    explicit CQRWCPP_ReaderWriterLockImpl(ServingWriters servingWriters = ServingWriters::kRefused)
        : m_servingWriters(servingWriters)
    {
    }

    /// Never fails, as DowngradeWriteLock does not.
    HRESULT LockRead();
    HRESULT UnlockRead();
    /// QRWCPP_E_LOCK_HELD_FOR_READING for a reader, and for a thread that serves a request while others read; else
    /// fails only when it has to wait and cannot make the event to wait on.
    HRESULT LockWrite();
    HRESULT UnlockWrite();
    HRESULT DowngradeWriteLock();

    /// Whether this thread holds it for reading, and so must not wait for anything that waits for the readers.
    bool IsReadByThisThread();

private:
    using Reader = std::pair<std::thread::id, i32>;

    /// Under m_section.
    Reader* FindReader(std::thread::id thread);
    void AddReader();
    bool IsWrittenByThisThread() const { return m_writer.load() == std::this_thread::get_id(); }

    const ServingWriters m_servingWriters;
    CCriticalSection m_section; // A writer keeps everyone out by holding this.
    CAutoResetEvent m_readersGone;
    i32 m_readers = 0;
    i32 m_waitingWriters = 0;
    std::atomic<std::thread::id> m_writer;
    i32 m_writes = 0;               // Of the writer, nested ones counted.
    std::vector<Reader> m_byThread; // The read locks that each thread holds.
};

/// Marks the thread as serving a request for as long as it lives. Such a thread holds filters' read locks while it
/// calls upstream and out to sources and listeners; another thread that wants one of those filters for writing waits
/// for it, possibly holding what the callee's calls would need. So a call made on such a thread may wait only for
/// what is never held across a wait: where it would have to wait longer, it answers
/// QRWCPP_E_LOCK_HELD_FOR_READING at once.
class CQRWCPP_RequestScope {
public:
    CQRWCPP_RequestScope();
    ~CQRWCPP_RequestScope();
    CQRWCPP_RequestScope(const CQRWCPP_RequestScope&) = delete;
    CQRWCPP_RequestScope& operator=(const CQRWCPP_RequestScope&) = delete;

    static bool IsServing();
};

/// Readers exclude each other too.
class CQRWCPP_SimpleCSSyncImpl : public CCriticalSection {
public:
    HRESULT LockRead() { return LockWrite(); }
    HRESULT UnlockRead() { return UnlockWrite(); }
    HRESULT LockWrite();
    HRESULT UnlockWrite();
    HRESULT DowngradeWriteLock() { return S_OK; }
};

class CQRWCPP_NullLockerImpl {
public:
    HRESULT LockRead() { return S_OK; }
    HRESULT UnlockRead() { return S_OK; }
    HRESULT LockWrite() { return S_OK; }
    HRESULT UnlockWrite() { return S_OK; }
    HRESULT DowngradeWriteLock() { return S_OK; }
};

template <class LockImpl>
class CQRWCPP_SynchronizedObjectImplT final : public IQRWCPP_SynchronizedObject, public LockImpl {
public:
    HRESULT LockRead() override { return LockImpl::LockRead(); }
    HRESULT UnlockRead() override { return LockImpl::UnlockRead(); }
    HRESULT LockWrite() override { return LockImpl::LockWrite(); }
    HRESULT UnlockWrite() override { return LockImpl::UnlockWrite(); }
    HRESULT DowngradeWriteLock() override { return LockImpl::DowngradeWriteLock(); }
};

/// Gives a class a lock of its own.
template <class LockImpl>
class CQRWCPP_SynchronizedObjectInheritedT {
public:
    CQRWCPP_SynchronizedObjectImplT<LockImpl>& OwnLock() const { return m_lock; }

private:
    mutable CQRWCPP_SynchronizedObjectImplT<LockImpl> m_lock;
};

/// Holds a lock to the end of its scope. Whoever takes a write lock returns a failed Result() before changing anything.
template <class Lock, HRESULT (Lock::*Acquire)(), HRESULT (Lock::*GiveBack)()>
class CQRWCPP_LockGuardT {
public:
    explicit CQRWCPP_LockGuardT(Lock& lock) : m_lock(lock), m_result((lock.*Acquire)()) {}

    ~CQRWCPP_LockGuardT()
    {
        if (SUCCEEDED(m_result))
            (m_lock.*GiveBack)();
    }

    CQRWCPP_LockGuardT(const CQRWCPP_LockGuardT&) = delete;
    CQRWCPP_LockGuardT& operator=(const CQRWCPP_LockGuardT&) = delete;

    HRESULT Result() const { return m_result; }

private:
    Lock& m_lock;
    const HRESULT m_result;
};

template <class Lock>
using CQRWCPP_ReadLockGuardT = CQRWCPP_LockGuardT<Lock, &Lock::LockRead, &Lock::UnlockRead>;
template <class Lock>
using CQRWCPP_WriteLockGuardT = CQRWCPP_LockGuardT<Lock, &Lock::LockWrite, &Lock::UnlockWrite>;

using CQRWCPP_ReadLockGuard = CQRWCPP_ReadLockGuardT<CQRWCPP_ReaderWriterLockImpl>;
using CQRWCPP_WriteLockGuard = CQRWCPP_WriteLockGuardT<CQRWCPP_ReaderWriterLockImpl>;
using CQRWCPP_InterfaceReadLockGuard = CQRWCPP_ReadLockGuardT<IQRWCPP_SynchronizedObject>;
using CQRWCPP_InterfaceWriteLockGuard = CQRWCPP_WriteLockGuardT<IQRWCPP_SynchronizedObject>;

} // namespace QRWApiLib
