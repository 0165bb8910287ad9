// A fault here shows as a hang, as something left held, or to the thread sanitizer.
#include "host/Sinks.h"
#include "tests/framework/notify/Node.h"
#include "tests/support/AttachedHost.h"

#include <chrono>
#include <future>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

class Threads : public testing::Test {
protected:
    AttachedHost host;
};

// Registering with the input has to wait while this thread has the input open. The short timeout
// shows that the other thread is waiting, and ending the modification lets it finish.
TEST_F(Threads, AFilterWaitsOutAnotherThreadsModificationOfItsNewInput)
{
    const Ref<Node> input = Node::Make(), reader = Node::Make();
    ASSERT_OK(input->BeginModify());
    EXPECT_OK(input->Change(1));
    // The launch policy is needed: a deferred task would run only at get(), and wait_for would not
    // report a timeout.
    auto rewired = std::async(std::launch::async, [&] { return reader->SetInputObject(0, input.Get()); });
    EXPECT_EQ(rewired.wait_for(30ms), std::future_status::timeout);
    EXPECT_OK(input->EndModify());
    EXPECT_OK(rewired.get());
}

// The listener is the host's, but its synchronised object is a node, which another thread could
// open by itself. The registration must wait before it does so.
TEST_F(Threads, AHostListenerWhoseObjectIsOursWaitsOutAnotherThreadsModificationToo)
{
    struct Handing : StandIn::FilterSink {
        using FilterSink::FilterSink;

        HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
        {
            // The reference is for the caller, beside the one that the member keeps.
            object->AddRef();
            *out = object.Get();
            return S_OK;
        }

        Ref<Node> object = Node::Make();
    };
    const Ref<Node> input = Node::Make();
    const auto sink = StandIn::Make<Handing>(host.GetLedger());
    ASSERT_OK(input->BeginModify());
    EXPECT_OK(input->Change(1));
    auto added = std::async(std::launch::async, [&] { return input->AddNotify(sink.Get()); });
    EXPECT_EQ(added.wait_for(30ms), std::future_status::timeout);

    // Had the object joined from the other thread, the delivery would wait for that thread for ever.
    auto ended = std::async(std::launch::async, [&] { return input->EndModify(); });
    // The end runs on a thread of its own, so that this one can notice when it hangs. Closing the
    // object's modification from here then releases the delivery, and the test fails instead of
    // standing still.
    if (ended.wait_for(3s) == std::future_status::timeout) {
        ADD_FAILURE() << "the end of the modification waits for the listener's object";
        sink->object->EndModify();
    }
    EXPECT_OK(ended.get());
    EXPECT_OK(added.get());
    // With both threads done, the listener is an ordinary one: it can be notified, removed and
    // leaves nothing held.
    EXPECT_OK(input->Change(2));
    EXPECT_OK(input->RemoveNotify(sink.Get()));
    EXPECT_EQ(host->HeldObjects(), 0);
}

// The two threads take the same two nodes from opposite ends. This one has downstream open and
// wants to read upstream; the other has upstream locked, and its change draws downstream in. With
// plain locks each would wait for the other.
TEST_F(Threads, AModificationInsideALockMeetsALockInsideAModification)
{
    const Ref<Node> upstream = Node::Make(), downstream = Node::Make(upstream.Get());
    ASSERT_OK(downstream->BeginModify());
    std::promise<void> locked;
    std::thread thread([&] {
        const CQRWCPP_ForbidModifyManager lock(upstream.Get());
        locked.set_value();
        EXPECT_OK(upstream->Change(1));
    });
    // Makes sure that the other thread already holds upstream, or the two might simply run one
    // after the other.
    locked.get_future().wait();
    EXPECT_OK(downstream->Analyse());
    EXPECT_OK(downstream->EndModify());
    thread.join();
}

// The input's change runs through the filter to the releaser, which gives up the last reference to
// that same filter while the call is still inside it.
TEST_F(Threads, TheLastReleaseOfAFilterMayComeWhileItsInputCallsIt)
{
    struct Releaser : StandIn::FilterSink {
        using FilterSink::FilterSink;

        HRESULT QRW_CALL OnModify(IQRW_Filter*, u32) override
        {
            // The future is kept in a member because the destructor of one from std::async waits
            // for its thread. As a local variable it would hold up this callback until the release
            // was over.
            released = std::async(std::launch::async, [this] { filter.Reset(); });
            // The wait is bounded, as the release may itself have to wait until the modification
            // ends, which cannot happen before this returns.
            released.wait_for(30ms);
            return S_OK;
        }

        Ref<Node> filter;
        std::future<void> released;
    };
    const Ref<Node> input = Node::Make();
    const auto releaser = StandIn::Make<Releaser>(host.GetLedger());
    releaser->filter = Node::Make(input.Get());
    ASSERT_OK(releaser->filter->AddNotify(releaser.Get()));
    EXPECT_OK(input->Change(1));
    // The task uses the releaser, so it has to finish before the releaser goes.
    releaser->released.wait();
}

/// Every kind of call at once, on nodes that keep being rewired into chains, trees and diamonds.
class Stress : public Threads {
protected:
    static constexpr u32 kNodes = 6;

    Stress()
    {
        for (u32 index = 0; index < kNodes; ++index) {
            // Starts as a tree: node 1 reads 0, nodes 2 and 3 read 1, and nodes 4 and 5 read 2.
            nodes[index] = Node::Make(index > 0 ? nodes[index / 2].Get() : nullptr);
            // The odd nodes rewire with processing on, so both ways of changing an input are
            // mixed.
            nodes[index]->processing = index % 2 != 0;
        }
    }

    // Makes one random call or group of calls and returns its first failure.
    HRESULT Step(std::minstd_rand& random)
    {
        // Gives 0 up to limit - 1, leaving out the generator's lowest four bits.
        const auto below = [&](u32 limit) { return u32(random() / 16 % limit); };
        const u32 index = below(kNodes);
        Node& node = *nodes[index];
        const auto rewire = [&] {
            // A node only ever reads nodes of a lower index, so no rewiring can close a loop. For
            // node 3 the draw is 0 to 3, where 3 stands for no input. Node 0 always gets none.
            const u32 input = below(index + 1);
            return node.SetInputObject(below(2), input < index ? nodes[input].Get() : nullptr);
        };

        switch (below(11)) {
        case 0:
            return node.Process(nullptr, 0);
        case 1:
            return node.Change(1);
        case 2:
            return node.Analyse();
        case 3:
            return node.Save(nullptr);
        case 4: {
            const auto sink = StandIn::Make<StandIn::FilterSink>(host.GetLedger());
            // The listener comes and goes while other threads may have the node open, so it can
            // join or leave in the middle of their modifications.
            QRW_RETURN_IF_FAILED(node.AddNotify(sink.Get()));
            std::this_thread::yield();
            return node.RemoveNotify(sink.Get());
        }
        case 5:
            return rewire();
        case 6:
            // Puts two temporary nodes on top of this one and reads through them. Both live until
            // the end of the statement, then unlink themselves while other threads work on the
            // node below.
            return Node::Make(Node::Make(&node).Get())->Process(nullptr, 0);
        case 7:
        case 8: {
            // Changes or rewires the node inside its own lock, then reads it under that same lock.
            const CQRWCPP_ForbidModifyManager lock(&node);
            QRW_RETURN_IF_FAILED(lock.Result());
            std::this_thread::yield();
            QRW_RETURN_IF_FAILED(below(3) != 0 ? node.Change(1) : rewire());
            return node.Process(nullptr, 0);
        }
        default: {
            // The draws 9 and 10 come here: reads and rewiring inside an open modification, with a
            // second call to nest in it.
            const CQRWCPP_ModifyManager modification(&node);
            QRW_RETURN_IF_FAILED(modification.Result());
            std::this_thread::yield();
            QRW_RETURN_IF_FAILED(below(2) != 0 ? node.Process(nullptr, 0) : rewire());
            return below(2) != 0 ? node.Analyse() : rewire();
        }
        }
    }

    std::array<Ref<Node>, kNodes> nodes;
};

TEST_F(Stress, EveryCallSucceedsAndNothingStaysHeld)
{
    // Bounded in time as well: where waits are slow, as under an emulation layer, fewer steps still mix the same calls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::jthread> threads;
    // The fixed seeds repeat each thread's choices from run to run, though not how the threads
    // interleave. At most 6 times 500 steps are made.
    for (u32 seed = 1; seed <= 6; ++seed)
        threads.emplace_back([this, seed, deadline] {
            std::minstd_rand random(seed);
            for (int step = 0; step < 500 && std::chrono::steady_clock::now() < deadline; ++step)
                ASSERT_OK(Step(random));
        });
    // Destroying the threads joins them, so the checks below see a state at rest.
    threads.clear();
    EXPECT_EQ(host->HeldObjects(), 0);
    // An end with nothing open is refused, which proves that every modification was closed.
    for (const Ref<Node>& node : nodes)
        EXPECT_RESULT(node->EndModify(), E_INVALIDARG);
}

} // namespace
