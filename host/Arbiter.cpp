#include "host/Arbiter.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace StandIn {

namespace {

/// A modification waits with its object's listeners held, which stalls AddNotify and RemoveNotify for as long.
constexpr auto kLongestWait = std::chrono::milliseconds(2);
/// A request that fails elsewhere never says so; its place in the queue lapses instead.
constexpr auto kPlaceKeptFor = std::chrono::milliseconds(50);

/// Unlike a std::thread::id, which the system hands out again once a thread has ended, this names one thread only. A
/// thread that ends holding something leaves its record behind, and a later thread must not come into its holds.
u64 ThisThreadsNumber()
{
    static std::atomic<u64> lastNumber = 0;
    thread_local const u64 number = ++lastNumber;
    return number;
}

} // namespace

int Arbiter::Held() const
{
    const Guard guard(m_mutex);
    int held = 0;
    for (const Thread& thread : m_threads)
        held += thread.held;
    return held;
}

Arbiter::Thread& Arbiter::ThisThread()
{
    const u64 id = ThisThreadsNumber();
    Thread* idle = nullptr;
    for (Thread& thread : m_threads) {
        if (thread.id == id)
            return thread;
        if (thread.held == 0 && thread.borrowed == 0 && thread.ticket == 0)
            idle = &thread;
    }
    if (!idle)
        idle = &m_threads.emplace_back();
    idle->id = id;
    return *idle;
}

bool Arbiter::MayLend(const Claim& claim, const Thread& lender)
{
    // A modification is asked for before any of the objects' own locks is taken. A lock is also asked for from inside a
    // call to an object, whose fields the borrower would then wait for where nobody can see it.
    return lender.wantsModification || std::ranges::count(lender.lockedByName, &claim) == 0;
}

Arbiter::Thread* Arbiter::Blocker(const Claim& claim, const Thread& thread)
{
    if (claim.modifier && claim.modifier != &thread)
        return claim.modifier;
    if (claim.unlocker)
        return claim.unlocker == &thread ? nullptr : claim.unlocker;
    Thread* user = claim.locker;
    while (user && user != &thread && user->lentTo && MayLend(claim, *user))
        user = user->lentTo;
    return user == &thread ? nullptr : user;
}

bool Arbiter::IsLockedBy(const Claim& claim, const Thread& thread)
{
    for (const Thread* user = claim.locker; user; user = user->lentTo)
        if (user == &thread)
            return true;
    return false;
}

bool Arbiter::MayTake(const Claim& claim, const Thread& thread) const
{
    if (thread.lentTo || Blocker(claim, thread))
        return false;
    // A thread that holds something does not queue: those ahead of it may be waiting for just that. Nor does one that
    // another has lent its locks to, which is as good as holding them.
    const bool borrows = std::ranges::any_of(m_threads, [&](const Thread& other) { return other.lentTo == &thread; });
    return !thread.newcomer || borrows || claim.locker || claim.modifier || !IsPromisedToAnother(claim, thread);
}

bool Arbiter::IsPromisedToAnother(const Claim& claim, const Thread& thread) const
{
    // A thread that has lent its locks stands still until they are back, so a promise to it would only have others wait
    // for it, and so, perhaps, for the very threads that its borrower waits for. It keeps its place for when it moves.
    return std::ranges::any_of(m_threads, [&](const Thread& other) {
        return other.ticket != 0 && (thread.ticket == 0 || other.ticket < thread.ticket) && !other.lentTo &&
               std::ranges::count(other.wanted, &claim) != 0 &&
               (other.waiting || Clock::now() - other.lastSeen < kPlaceKeptFor);
    });
}

HRESULT Arbiter::BeginPass(Guard& guard, const Claim& claim, Thread& thread)
{
    thread.refused = false;
    thread.newcomer = thread.held == 0 && thread.borrowed == 0;
    for (bool timedOut = false; !timedOut;) {
        if (!MayTake(claim, thread))
            Want(claim, thread);
        else if (!thread.obstacle || MayTake(*thread.obstacle, thread))
            break;

        const HRESULT broken = BreakDeadlock(thread);
        if (FAILED(broken)) {
            EndRequest(thread);
            return broken;
        }
        if (broken == S_OK)
            continue;
        thread.waiting = true;
        timedOut = !m_changed.wait_for(guard, kLongestWait,
                                       [&] { return !thread.obstacle || MayTake(*thread.obstacle, thread); });
        thread.waiting = false;
        thread.lastSeen = Clock::now();
    }
    thread.obstacle = nullptr;
    return S_OK;
}

void Arbiter::Refuse(const Claim& claim, Thread& thread)
{
    if (!std::exchange(thread.refused, true))
        Want(claim, thread);
}

void Arbiter::Want(const Claim& claim, Thread& thread)
{
    if (thread.ticket == 0)
        thread.ticket = ++m_lastTicket;
    if (std::ranges::count(thread.wanted, &claim) == 0)
        thread.wanted.push_back(&claim);
    thread.obstacle = &claim;
    thread.lastSeen = Clock::now();
}

HRESULT Arbiter::BreakDeadlock(Thread& thread)
{
    if (thread.lentTo)
        return S_FALSE;
    // Follows who waits for whom. A waiting thread is between passes, so it will give up nothing of what it holds.
    std::vector<const Thread*> circle{&thread};
    Thread* const blocker = Blocker(*thread.obstacle, thread);
    for (const Thread* each = blocker; each != &thread;) {
        if (!each || !each->waiting || !each->obstacle || std::ranges::count(circle, each) != 0)
            return S_FALSE;
        circle.push_back(each);
        each = each->lentTo ? each->lentTo : Blocker(*each->obstacle, *each);
    }

    const auto canBorrow = [](const Thread* each) {
        const Thread* lender = each->lentTo ? nullptr : Blocker(*each->obstacle, *each);
        return lender && !lender->lentTo && lender != each->obstacle->modifier && MayLend(*each->obstacle, *lender);
    };
    if (canBorrow(&thread)) {
        blocker->lentTo = &thread;
        return S_OK;
    }
    if (blocker->lentTo == &thread && thread.borrowed == 0) {
        // The loan did not cover all that this thread needs; one the other way may.
        blocker->lentTo = nullptr;
        return S_FALSE;
    }
    // Another that can borrow will see so when it next looks.
    return std::ranges::any_of(circle, canBorrow) ? S_FALSE : kDeadlock;
}

void Arbiter::EndRequest(Thread& thread)
{
    if (std::exchange(thread.ticket, 0) == 0)
        return;
    thread.wanted.clear();
    thread.obstacle = nullptr;
    Released(thread);
}

void Arbiter::Released(Thread& thread)
{
    // A borrower may let go of what it was lent, which then never comes back; a lender that holds nothing any more has
    // nothing out on loan, and must not stand still waiting for it.
    if (thread.held == 0)
        thread.lentTo = nullptr;
    if (thread.borrowed == 0 && thread.ticket == 0)
        for (Thread& other : m_threads)
            if (other.lentTo == &thread)
                other.lentTo = nullptr;
    m_changed.notify_all();
}

void Arbiter::Forget(const Claim& claim)
{
    for (Thread& thread : m_threads) {
        std::erase(thread.wanted, &claim);
        if (thread.obstacle == &claim)
            thread.obstacle = nullptr;
    }
}

} // namespace StandIn
