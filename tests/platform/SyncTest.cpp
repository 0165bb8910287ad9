/*
 * Runs two threads against the lock and the event to check exclusion, re-entry and the merging of
 * signals.
 */
#include "platform/Sync.h"

#include "tests/support/Results.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(CriticalSection, LetsItsHolderInAgainAndKeepsOthersOut)
{
    constexpr int kRounds = 20000;
    CCriticalSection section;
    int count = 0;
    const auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            const CCriticalSectionLock outer(section);
            // Reading and writing apart exposes a broken lock: if both threads read 5, both store
            // 6 and the total misses 40000.
            const int before = count;
            {
                const CCriticalSectionLock inner(section);
            }
            count = before + 1;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(count, 2 * kRounds);
}

TEST(AutoResetEvent, KeepsOneSignalForOneWait)
{
    CAutoResetEvent event;
    ASSERT_EQ(event.Create(), S_OK);
    // The second signal merges with the first, and the Wait below uses both up.
    event.Signal();
    event.Signal();
    event.Wait();

    std::atomic<bool> passed = false;
    std::thread waiter([&] {
        event.Wait();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(passed);
    event.Signal();
    waiter.join();
}

} // namespace
