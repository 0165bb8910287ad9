/*
 * Checks how the host's object synchronisers arbitrate between threads: nesting, exclusion,
 * fairness, deadlock and misuse. A small wrapper makes the raw calls in the order they need, a
 * begin or enter call first and a confirming or finishing one where the first asks for it, and
 * turns the answers into results to compare. The fixture owns one host and two such objects, and
 * checks after each test that nothing is still held.
 */
#include "host/Host.h"
#include "qrw/SynchronizedObject.h"
#include "tests/support/Results.h"

#include <future>
#include <thread>

namespace {

using namespace StandIn;
using namespace std::chrono_literals;

/// Drives a synchroniser as an object with no inputs and no listeners does.
class Object {
public:
    explicit Object(Host& host) { EXPECT_OK(host.CreateObjectSynchronizer(synchronizer.Put())); }

    /// S_OK for a first lock, S_FALSE for a nested one.
    HRESULT Lock()
    {
        BOOL first = FALSE, retry = FALSE;
        u32 token = 0;
        QRW_RETURN_IF_FAILED(synchronizer->BeginLock(0, 0, &first, &token));
        // A nested lock needs no confirmation. S_FALSE counts as a success code, so callers that
        // need the outermost lock compare with S_OK.
        return first ? synchronizer->ConfirmLock(0, 0, &retry) : S_FALSE;
    }

    bool Unlock()
    {
        BOOL last = FALSE;
        u32 token = 0;
        synchronizer->BeginUnlock(0, &last, &token);
        return last && synchronizer->EndUnlock(0) == S_OK;
    }

    /// One pass. S_FALSE when a retry is asked for.
    HRESULT TryModify()
    {
        BOOL first = FALSE, need = FALSE, retry = FALSE, last = FALSE;
        QRW_RETURN_IF_FAILED(synchronizer->EnterModify(nullptr, &first));
        synchronizer->BeginValidateModify(&need, &retry);
        if (!retry)
            return need ? synchronizer->CommitValidateModify() : S_OK;
        EXPECT_FALSE(first) << "its listeners would never be let go";
        // Pairs with EnterModify, so a pass that must be retried leaves nothing entered.
        synchronizer->LeaveModify(&last);
        return S_FALSE;
    }

    HRESULT Modify()
    {
        HRESULT result = S_FALSE;
        // Only S_FALSE goes round again; a failure such as Arbiter::kDeadlock ends the loop as
        // S_OK does.
        while (result == S_FALSE)
            result = TryModify();
        return result;
    }

    bool EndModify()
    {
        BOOL fire = FALSE;
        synchronizer->BeginEndModify(FALSE, &fire);
        return fire && synchronizer->FinishEndModify() == S_OK;
    }

    Ref<IQRW_ObjectSynchronizer> synchronizer;
};

template <class Work>
auto Elsewhere(Work work)
{
    // The explicit policy forces a new thread; by default the work might run on the caller's own
    // thread at get().
    return std::async(std::launch::async, work);
}

class Synchronizers : public testing::Test {
protected:
    ~Synchronizers() override { EXPECT_EQ(host.HeldObjects(), 0); }

    Host host;
    // Declared after the host, so both are destroyed before it.
    Object one{host}, other{host};
};

TEST_F(Synchronizers, LocksAndModificationsNestOnOneThread)
{
    EXPECT_OK(one.Lock());
    EXPECT_OK(one.TryModify());
    EXPECT_RESULT(one.Lock(), S_FALSE);
    EXPECT_OK(one.TryModify());
    EXPECT_NE(host.Leaks().find("2 locks or modifications held"), std::string::npos);
    EXPECT_FALSE(one.Unlock());
    EXPECT_TRUE(one.Unlock());
    EXPECT_FALSE(one.EndModify());
    // The last end comes from another thread: a modification is not tied to the one that began it.
    EXPECT_TRUE(Elsewhere([&] { return one.EndModify(); }).get());
}

TEST_F(Synchronizers, EitherKeepsOtherThreadsOffThatObjectAlone)
{
    for (const bool modifying : {false, true}) {
        ASSERT_OK(modifying ? one.Modify() : one.Lock());
        EXPECT_TRUE(Elsewhere([&] { return other.Lock() == S_OK && other.Unlock(); }).get());
        EXPECT_RESULT(Elsewhere([&] { return one.TryModify(); }).get(), S_FALSE);
        auto locked = Elsewhere([&] { return one.Lock() == S_OK && one.Unlock(); });
        // Lock blocks where TryModify returned at once; it completes only after the release below.
        EXPECT_EQ(locked.wait_for(20ms), std::future_status::timeout);
        EXPECT_TRUE(modifying ? one.EndModify() : one.Unlock());
        EXPECT_TRUE(locked.get());
    }
}

TEST_F(Synchronizers, WhatAThreadLeavesHeldPassesToNoLaterThread)
{
    std::thread::id gone;
    std::thread([&] {
        gone = std::this_thread::get_id();
        EXPECT_OK(one.Modify());
    }).join();
    // The system gives the ids of ended threads out again, mostly at once; this keeps on until it has.
    bool sameId = false;
    for (int attempt = 0; attempt < 20 && !sameId; ++attempt)
        std::thread([&] {
            sameId = std::this_thread::get_id() == gone;
            EXPECT_RESULT(one.TryModify(), S_FALSE);
        }).join();
    EXPECT_TRUE(one.EndModify());
}

TEST_F(Synchronizers, AThreadThatLocksAgainAtOnceDoesNotStarveAModification)
{
    ASSERT_OK(one.Lock());
    auto modified = Elsewhere([&] { return one.Modify() == S_OK && one.EndModify(); });
    int requests = 0;
    // Gives up after 400 rounds of 5 ms, about 2 s; a starved modification would reach that count.
    for (; modified.wait_for(5ms) == std::future_status::timeout && requests < 400; ++requests) {
        one.Unlock();
        one.Lock();
    }
    one.Unlock();
    EXPECT_LT(requests, 400);
}

TEST_F(Synchronizers, OfTwoModificationsThatWaitForEachOtherOneFails)
{
    std::atomic<int> ready = 0;
    const auto cross = [&](Object& own, Object& theirs) {
        own.Modify();
        // Both must hold their own object before either asks for the other's, or one thread could
        // finish first and no deadlock arise.
        for (++ready; ready < 2;)
            std::this_thread::yield();
        const HRESULT result = theirs.Modify();
        if (SUCCEEDED(result))
            theirs.EndModify();
        // Runs after a deadlock too, which lets the other thread's waiting Modify succeed.
        own.EndModify();
        return result;
    };
    auto there = Elsewhere([&] { return cross(other, one); });
    const HRESULT here = cross(one, other);
    EXPECT_RESULT(there.get(), here == S_OK ? Arbiter::kDeadlock : S_OK);
}

TEST_F(Synchronizers, MisuseIsComplainedOf)
{
    EXPECT_FALSE(one.Unlock());
    EXPECT_FALSE(one.EndModify());
    EXPECT_EQ(host.GetLedger().Complaints().size(), 2u);

    Host unsynchronised({.synchronize = false});
    Object object(unsynchronised);
    EXPECT_FALSE(object.synchronizer->IsSynchronizationEnabled());
    object.Lock();
    object.Unlock();
    EXPECT_FALSE(unsynchronised.GetLedger().Complaints().empty());
}

} // namespace
