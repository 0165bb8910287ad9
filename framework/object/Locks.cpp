#include "framework/object/Locks.h"

namespace QRWApiLib {

HRESULT CQRWCPP_ReaderWriterLockImpl::LockRead()
{
    const CCriticalSectionLock lock(m_section);
    ++m_readers;
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::UnlockRead()
{
    const CCriticalSectionLock lock(m_section);
    if (--m_readers == 0 && m_waitingWriters > 0)
        m_readersGone.Signal();
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::LockWrite()
{
    m_section.Enter();
    while (m_readers != 0) {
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
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::UnlockWrite()
{
    m_section.Leave();
    return S_OK;
}

HRESULT CQRWCPP_ReaderWriterLockImpl::DowngradeWriteLock()
{
    ++m_readers;
    return UnlockWrite();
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
