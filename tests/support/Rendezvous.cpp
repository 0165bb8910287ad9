/*
 * Threads sleep on a condition variable until the last arrival brings the count to zero under the
 * mutex.
 */
#include "tests/support/Rendezvous.h"

void Latch::CountDown()
{
    const std::scoped_lock lock(m_mutex);
    if (m_left > 0 && --m_left == 0)
        m_opened.notify_all();
}

void Latch::Wait()
{
    std::unique_lock lock(m_mutex);
    m_opened.wait(lock, [this] { return m_left == 0; });
}

void Latch::ArriveAndWait()
{
    CountDown();
    Wait();
}

void Barrier::ArriveAndWait()
{
    std::unique_lock lock(m_mutex);
    if (--m_left == 0) {
        m_left = m_count;
        ++m_round;
        m_opened.notify_all();
        return;
    }
    // Waiters compare rounds because m_left is already back at m_count when they wake.
    const std::uint64_t round = m_round;
    m_opened.wait(lock, [&] { return m_round != round; });
}
