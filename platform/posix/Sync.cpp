/*
 * Builds a recursive lock on a pthread mutex kept inside the object's own bytes, and an auto-reset
 * event on a heap object that Create makes. Signal and Wait use that object without a check, so
 * Create must have succeeded before either is called.
 */
#include "platform/Sync.h"

#include "qrw/Results.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>

namespace {

pthread_mutex_t* AsMutex(std::byte* native)
{
    return reinterpret_cast<pthread_mutex_t*>(native);
}

constinit std::atomic<bool> g_failCreation = false;

struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

} // namespace

CCriticalSection::CCriticalSection()
{
    static_assert(sizeof(pthread_mutex_t) <= sizeof(m_native) && alignof(pthread_mutex_t) <= alignof(void*));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The holder may enter again, and must leave as often as it entered.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(AsMutex(m_native), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection()
{
    pthread_mutex_destroy(AsMutex(m_native));
}

void CCriticalSection::Enter()
{
    pthread_mutex_lock(AsMutex(m_native));
}

bool CCriticalSection::TryEnter()
{
    return pthread_mutex_trylock(AsMutex(m_native)) == 0;
}

void CCriticalSection::Leave()
{
    pthread_mutex_unlock(AsMutex(m_native));
}

CAutoResetEvent::~CAutoResetEvent()
{
    delete static_cast<Event*>(m_native);
}

std::int32_t CAutoResetEvent::Create()
{
    // A repeated Create keeps the event it has and succeeds, even while creation is set to fail.
    if (!m_native && !g_failCreation)
        m_native = new (std::nothrow) Event;
    return m_native ? S_OK : E_OUTOFMEMORY;
}

void CAutoResetEvent::FailCreationForTests(bool fail)
{
    g_failCreation = fail;
}

void CAutoResetEvent::Signal()
{
    Event& event = *static_cast<Event*>(m_native);
    const std::lock_guard lock(event.mutex);
    // The flag keeps a signal that nobody waits for yet. Two signals before a wait still let only
    // one waiter through.
    event.signalled = true;
    event.changed.notify_one();
}

void CAutoResetEvent::Wait()
{
    Event& event = *static_cast<Event*>(m_native);
    std::unique_lock lock(event.mutex);
    // The flag is tested before sleeping and after each wake-up, so an earlier signal returns at
    // once and a spurious wake-up does not.
    event.changed.wait(lock, [&] { return event.signalled; });
    event.signalled = false;
}
