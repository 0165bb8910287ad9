/*
 * Tries the locks from several threads and tells by timing who waits for whom. A helper takes a
 * lock on a thread of its own through a guard and returns a future, which is then judged to be
 * held up or through. Most tests share one reader-writer lock; the last two cover a lock built on
 * a critical section and a guard whose lock refuses.
 */
#include "framework/object/Locks.h"
#include "tests/support/Results.h"

#include <chrono>
#include <future>
#include <vector>

using namespace QRWApiLib;
using namespace std::chrono_literals;

namespace {

using Pending = std::future<void>;

template <class Guard, class Lock>
Pending TakeOnAnotherThread(Lock& lock)
{
    // The guard is a temporary, so the lock is given back as soon as its result is checked. The
    // future's destructor waits for the thread, so a test cannot end while one still uses the
    // lock.
    return std::async(std::launch::async, [&lock] { EXPECT_OK(Guard(lock).Result()); });
}

bool IsHeldUp(const Pending& thread)
{
    // This time is spent in full whenever the thread really waits, so it is short. The ten seconds
    // of GetsThrough are spent only on a failure.
    return thread.wait_for(50ms) == std::future_status::timeout;
}

bool GetsThrough(const Pending& thread)
{
    return thread.wait_for(10s) == std::future_status::ready;
}

/// While it lives, a writer that has to wait for readers finds nothing to wait on.
struct EventsCannotBeMade {
    // The switch is static and not tied to one lock, so the destructor has to turn it back for
    // whatever follows.
    EventsCannotBeMade() { CAutoResetEvent::FailCreationForTests(true); }
    ~EventsCannotBeMade() { CAutoResetEvent::FailCreationForTests(false); }
};

/// Of the form 0x8007xxxx, as a system error is.
bool IsSystemFailure(HRESULT result)
{
    // The cast comes before the shift because an HRESULT is signed and a failure is negative.
    // 0x80070006 gives 0x8007 and counts; 0x80004005 gives 0x8000 and does not.
    return u32(result) >> 16 == 0x8007;
}

class ReaderWriterLock : public testing::Test {
protected:
    Pending Reader() { return TakeOnAnotherThread<CQRWCPP_ReadLockGuard>(m_lock); }
    Pending Writer() { return TakeOnAnotherThread<CQRWCPP_WriteLockGuard>(m_lock); }

    CQRWCPP_ReaderWriterLockImpl m_lock;
};

TEST_F(ReaderWriterLock, EveryWaitingWriterWakesWhenTheLastReaderLeaves)
{
    ASSERT_OK(m_lock.LockRead());
    const Pending writers[] = {Writer(), Writer(), Writer()};
    for (const Pending& writer : writers)
        EXPECT_TRUE(IsHeldUp(writer));
    EXPECT_TRUE(GetsThrough(Reader())) << "readers pass waiting writers";

    // Waking only one writer would leave the other two waiting past the limit of GetsThrough.
    ASSERT_OK(m_lock.UnlockRead());
    for (const Pending& writer : writers)
        EXPECT_TRUE(GetsThrough(writer));
}

TEST_F(ReaderWriterLock, AWriterWithNothingToWaitOnHoldsNothing)
{
    // The reader is another thread's, so that the writer gets as far as waiting for it.
    std::promise<void> held;
    std::promise<void> letGo;
    const Pending reader = std::async(std::launch::async, [&] {
        const CQRWCPP_ReadLockGuard reading(m_lock);
        EXPECT_OK(reading.Result());
        held.set_value();
        letGo.get_future().wait();
    });
    held.get_future().wait();
    {
        const EventsCannotBeMade failing;
        const CQRWCPP_WriteLockGuard writing(m_lock);
        EXPECT_TRUE(IsSystemFailure(writing.Result())) << std::hex << u32(writing.Result());
        // This thread reads nothing itself, so the failure must come from the missing event and
        // not from the rule against upgrading.
        EXPECT_NE(writing.Result(), QRWCPP_E_LOCK_HELD_FOR_READING);
        EXPECT_TRUE(GetsThrough(Reader())) << "the section is free";
    }
    // Events can be made again by now, as the inner block has ended, so the last writer is able to
    // wait if it must.
    letGo.set_value();
    EXPECT_TRUE(GetsThrough(reader));
    EXPECT_TRUE(GetsThrough(Writer()));
}

TEST_F(ReaderWriterLock, AWriterMayLockAgainAndThenDowngrade)
{
    ASSERT_OK(m_lock.LockWrite());
    {
        // Both inner locks are taken and given back on the thread that already writes, and the
        // outer write lock survives them.
        const CQRWCPP_WriteLockGuard again(m_lock);
        const CQRWCPP_ReadLockGuard reading(m_lock);
    }
    const Pending reader = Reader();
    const Pending writer = Writer();
    EXPECT_TRUE(IsHeldUp(reader));

    // Turns the write lock into a read lock without freeing it in between: the reader passes and
    // the writer goes on waiting. From here on it has to be given back with UnlockRead.
    ASSERT_OK(m_lock.DowngradeWriteLock());
    EXPECT_TRUE(GetsThrough(reader));
    EXPECT_TRUE(IsHeldUp(writer));

    ASSERT_OK(m_lock.UnlockRead());
    EXPECT_TRUE(GetsThrough(writer));
}

TEST_F(ReaderWriterLock, AThreadNeverWaitsForItself)
{
    // A reader that asks to write is refused at once, and the lock is as it was.
    ASSERT_OK(m_lock.LockRead());
    {
        const CQRWCPP_ReadLockGuard again(m_lock);
        // Waiting would never end, since the reader to wait for is this same thread.
        EXPECT_RESULT(CQRWCPP_WriteLockGuard(m_lock).Result(), QRWCPP_E_LOCK_HELD_FOR_READING);
    }
    const Pending writer = Writer();
    // The refused attempt has not cost this thread its read lock, and the writer that gets through
    // afterwards shows that no extra one was left behind.
    EXPECT_TRUE(IsHeldUp(writer));
    ASSERT_OK(m_lock.UnlockRead());
    EXPECT_TRUE(GetsThrough(writer));

    // A writer that reads may still write.
    ASSERT_OK(m_lock.LockWrite());
    {
        const CQRWCPP_ReadLockGuard reading(m_lock);
        EXPECT_OK(CQRWCPP_WriteLockGuard(m_lock).Result());
    }
    ASSERT_OK(m_lock.UnlockWrite());
    EXPECT_TRUE(GetsThrough(Writer()));
}

// Both counters are plain integers that only the lock protects. A reader let in between the two
// increments would find them unequal, and overlapping writers could lose counts from the expected
// 4 times 2000.
TEST_F(ReaderWriterLock, ReadersNeverSeeHalfAWrite)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    int first = 0;
    int second = 0;
    const auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            {
                const CQRWCPP_WriteLockGuard writing(m_lock);
                ++first;
                ++second;
            }
            // The write lock is already given back here, so other threads may write before this
            // read begins.
            const CQRWCPP_ReadLockGuard reading(m_lock);
            ASSERT_EQ(first, second);
        }
    };
    std::vector<Pending> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(std::async(std::launch::async, work));
    // Destroying the futures waits for their threads, so the total is read after the last write.
    threads.clear();
    EXPECT_EQ(first, kThreads * kRounds);
}

// This lock does not let readers share: after the downgrade the section is still held until
// UnlockRead, where the reader-writer lock would admit a reader at once.
TEST(CriticalSectionLock, ADowngradedWriterStillKeepsReadersOut)
{
    CQRWCPP_SynchronizedObjectImplT<CQRWCPP_SimpleCSSyncImpl> lock;
    ASSERT_OK(lock.LockWrite());
    ASSERT_OK(lock.DowngradeWriteLock());
    const Pending reader = TakeOnAnotherThread<CQRWCPP_InterfaceReadLockGuard>(lock);
    EXPECT_TRUE(IsHeldUp(reader));
    ASSERT_OK(lock.UnlockRead());
    EXPECT_TRUE(GetsThrough(reader));
}

TEST(LockGuard, TellsOfALockItCouldNotTakeAndDoesNotGiveItBack)
{
    // Its two methods hide those of the base, so the guard meets a lock that refuses and counts
    // every attempt to give it back.
    struct Refusing : CQRWCPP_NullLockerImpl {
        HRESULT LockWrite() { return E_OUTOFMEMORY; }
        HRESULT UnlockWrite() { return ++unlocks; }
        int unlocks = 0;
    };
    CQRWCPP_SynchronizedObjectImplT<Refusing> lock;
    // The guard is gone at the end of this statement, so the count below includes whatever its
    // destructor did.
    EXPECT_RESULT(CQRWCPP_InterfaceWriteLockGuard(lock).Result(), E_OUTOFMEMORY);
    EXPECT_EQ(lock.unlocks, 0);
}

} // namespace
