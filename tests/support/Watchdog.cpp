#include "tests/support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog(std::string scenario, std::chrono::seconds limit)
    : m_scenario(std::move(scenario)), m_limit(limit), m_watcher([this] { Watch(); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_one();
    m_watcher.join();
}

void Watchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    if (m_finished.wait_for(lock, m_limit, [this] { return m_done; }))
        return;
    std::fprintf(stderr, "%s: the threads are still at work after %d s, so they hang\n", m_scenario.c_str(),
                 int(m_limit.count()));
    std::fflush(stderr);
    // Not exit, which would run destructors that wait for the stuck threads or free what they still use.
    std::_Exit(EXIT_FAILURE);
}
