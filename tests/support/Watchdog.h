// Ends the whole program when a scenario of threads has not finished in time. Threads that wait for each other can be
// neither joined nor left behind, so a hang would otherwise stall the run until something outside kills it:
//
//     {
//         const Watchdog watchdog("two setters");
//         std::jthread one(set), two(set);
//     }
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    /// Long enough for the slowest build, the thread sanitizer's, to finish what the fastest does in a blink.
    static constexpr std::chrono::seconds kDefaultLimit{20};

    explicit Watchdog(std::string scenario, std::chrono::seconds limit = kDefaultLimit);
    /// The scenario has finished.
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch();

    const std::string m_scenario;
    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watcher;
};
