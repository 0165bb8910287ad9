// Decides which thread may have which object, for all the synchronisers of one host.
//
// Locks spread upstream and modifications downstream, so no order of taking objects can be relied on. Instead:
//  - A thread waits only before a pass over the objects, never in the middle of one. A pass that meets another thread's
//    object is undone and tried again.
//  - The thread that has waited longest keeps newcomers off the objects that it wants, so nobody starves.
//  - What a thread held before it asked cannot be undone, so two that each ask for more can still wait for each other.
//    Then one lends its locks to the other, and stands still until they are back. A modification is never lent. Where
//    no loan would help, one of the requests fails.
#pragma once

#include "qrw/Results.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace StandIn {

class Arbiter {
public:
    /// The system's code for a possible deadlock.
    static constexpr HRESULT kDeadlock = HRESULT(0x8007046B);

    /// Locks and modifications that are held now, nested ones not counted.
    int Held() const;

private:
    friend class Synchronizer;
    using Clock = std::chrono::steady_clock;
    using Guard = std::unique_lock<std::mutex>;
    struct Thread;

    /// Who has one object.
    struct Claim {
        Thread* locker = nullptr;
        Thread* modifier = nullptr;
        /// Took the last lock back and is telling the neighbours; the object is nobody else's until it is done.
        Thread* unlocker = nullptr;
    };

    struct Thread {
        u64 id = 0;       // Never that of another thread, not even of one that has ended.
        int held = 0;     // Locks and modifications in its name.
        int borrowed = 0; // Those that it has on objects whose locker has lent them.
        Thread* lentTo = nullptr;
        std::vector<const Claim*> lockedByName; // As against those that it holds as their inputs.
        int unfinishedUnlocks = 0;

        // The running pass.
        int unconfirmedLocks = 0;
        int unvalidatedEntries = 0;
        bool newcomer = false; // It held nothing when the pass began.
        bool refused = false;
        std::vector<const Claim*> feigned; // Locks that it was told it had, and will give back.

        // The request, over all its passes.
        bool wantsModification = false;
        u64 ticket = 0; // Its place in the queue; 0 while nothing has been in its way.
        std::vector<const Claim*> wanted;
        const Claim* obstacle = nullptr;
        bool waiting = false;
        Clock::time_point lastSeen;
    };

    // All of these are called with m_mutex held.

    Thread& ThisThread();
    static bool MayLend(const Claim& claim, const Thread& lender);
    /// The thread whose hold keeps `thread` off the object, if any.
    static Thread* Blocker(const Claim& claim, const Thread& thread);
    /// Whether the object's lock is the thread's own or was lent to it. A loan taken holds until it is given back,
    /// even once the lender could lend no more.
    static bool IsLockedBy(const Claim& claim, const Thread& thread);
    bool MayTake(const Claim& claim, const Thread& thread) const;
    bool IsPromisedToAnother(const Claim& claim, const Thread& thread) const;

    /// Waits briefly for the object, and for the one that stopped the last pass. Fails only with kDeadlock.
    HRESULT BeginPass(Guard& guard, const Claim& claim, Thread& thread);
    /// Marks the running pass as one to be undone.
    void Refuse(const Claim& claim, Thread& thread);
    void Want(const Claim& claim, Thread& thread);
    /// S_OK when it has arranged a loan, S_FALSE when waiting will do.
    static HRESULT BreakDeadlock(Thread& thread);
    /// The request has been granted, or has failed for good.
    void EndRequest(Thread& thread);
    /// After a thread has let go of something.
    void Released(Thread& thread);
    void Forget(const Claim& claim);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Thread> m_threads; // An idle record serves the next thread.
    u64 m_lastTicket = 0;
};

} // namespace StandIn
