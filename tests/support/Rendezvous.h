// Where the threads of a scenario meet, so that their calls overlap.
//
// The standard latch and barrier would do, but the Windows build's run-time library misses some of their wake-ups:
// under Wine a thread sometimes waited at one for ever after all the others had arrived, which looked like a hang in
// the module. These wait on a condition variable, which that library wakes reliably.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

/// Lets every thread through once `count` have arrived.
class Latch {
public:
    explicit Latch(int count) : m_left(count) {}
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void CountDown();
    void Wait();
    void ArriveAndWait();

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    int m_left;
};

/// A latch that opens again for each round.
class Barrier {
public:
    explicit Barrier(int count) : m_count(count), m_left(count) {}
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    void ArriveAndWait();

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    const int m_count;
    int m_left;
    std::uint64_t m_round = 0;
};
