#include "framework/object/Locks.h"

#include <algorithm>
#include <new>

namespace QRWApiLib {

CQRWCPP_ReaderWriterLockImpl::Reader* CQRWCPP_ReaderWriterLockImpl::FindReader(std::thread::id thread)
{
    const auto found = std::ranges::find(m_byThread, thread, &Reader::first);
    return found != m_byThread.end() ? &*found : nullptr;
}

void CQRWCPP_ReaderWriterLockImpl::AddReader()
{
    const std::thread::id thread = std::this_thread::get_id();
    if (Reader* reader = FindReader(thread)) {
        ++reader->second;
    } else {
        // A read never fails, since callers rely on that. Without the memory to note it, the reader is only counted:
        // the lock still holds, and all that is lost is the refusal of a write that this thread may ask for meanwhile.
        try {
            m_byThread.emplace_back(thread, 1);
        } catch (const std::bad_alloc&) {
        }
    }
    ++m_readers;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::LockRead()
{
    const CCriticalSectionLock lock(m_section);
    AddReader();
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::UnlockRead()
{
    const CCriticalSectionLock lock(m_section);
    if (Reader* reader = FindReader(std::this_thread::get_id()); reader && --reader->second == 0) {
        *reader = m_byThread.back();
        m_byThread.pop_back();
    }
    if (--m_readers == 0 && m_waitingWriters > 0)
        m_readersGone.Signal();
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::LockWrite()
{
    m_section.Enter();
    if (IsWrittenByThisThread()) {
        ++m_writes;
        return S_OK;
    }
    // Its own read lock would keep the count above zero for as long as it waited.
    if (FindReader(std::this_thread::get_id())) {
        m_section.Leave();
        return QRWCPP_E_LOCK_HELD_FOR_READING;
    }
    while (m_readers != 0) {
        if (m_servingWriters == ServingWriters::kRefused && CQRWCPP_RequestScope::IsServing()) {
            m_section.Leave();
            return QRWCPP_E_LOCK_HELD_FOR_READING;
        }
        if (const HRESULT result = m_readersGone.Exists() ? S_OK : m_readersGone.Create(); FAILED(result)) {
            m_section.Leave();
            return result;
        }
        ++m_waitingWriters;
        m_section.Leave();
        m_readersGone.Wait();
        m_section.Enter();
        --m_waitingWriters;
    }
    // One signal wakes one writer, so each passes it on to the next, who then queues for the section.
    if (m_waitingWriters > 0)
        m_readersGone.Signal();
    m_writer = std::this_thread::get_id();
    m_writes = 1;
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::UnlockWrite()
{
    if (--m_writes == 0)
        m_writer = std::thread::id();
    m_section.Leave();
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::DowngradeWriteLock()
{
    // The read lock is noted before the write lock goes, so that nobody can write in between.
    AddReader();
    return UnlockWrite();
}

bool CQRWCPP_ReaderWriterLockImpl::IsReadByThisThread()
{
    // Another thread's writer holds the section for as long as it writes, and there are no readers meanwhile: the
    // answer is then known without waiting for it.
    while (!m_section.TryEnter()) {
        const std::thread::id writer = m_writer.load();
        if (writer != std::thread::id() && writer != std::this_thread::get_id())
            return false;
        std::this_thread::yield();
    }
    const bool reading = FindReader(std::this_thread::get_id()) != nullptr;
    m_section.Leave();
    return reading;
}

namespace {

thread_local i32 t_requestsServed = 0;

} // namespace

CQRWCPP_RequestScope::CQRWCPP_RequestScope()
{
    ++t_requestsServed;
}

CQRWCPP_RequestScope::~CQRWCPP_RequestScope()
{
    --t_requestsServed;
}

bool CQRWCPP_RequestScope::IsServing()
{
    return t_requestsServed > 0;
}

HRESULT CQRWCPP_SimpleCSSyncImpl::LockWrite()
{
    Enter();
    return S_OK;
}

HRESULT CQRWCPP_SimpleCSSyncImpl::UnlockWrite()
{
    Leave();
    return S_OK;
}

} // namespace QRWApiLib
