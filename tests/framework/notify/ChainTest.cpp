// Objects wired together, with the host's synchronisation on and off.
#include "tests/framework/notify/Node.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/RecordingSinks.h"

#include <thread>

namespace {

using Masks = std::vector<u32>;

// Wires first to middle to last, with the recorder listening at the far end, so whatever it hears
// has passed through the whole chain. The parameter switches the host's synchronisation. The
// members build on one another in the order of their declaration.
class NodeChain : public testing::TestWithParam<bool> {
protected:
    NodeChain() { EXPECT_OK(last->AddNotify(heard.Get())); }

    AttachedHost host{{.synchronize = GetParam()}};
    Ref<FilterRecorder> heard = StandIn::Make<FilterRecorder>(host.GetLedger());
    Ref<Node> first = Node::Make();
    Ref<Node> middle = Node::Make(first.Get());
    Ref<Node> last = Node::Make(middle.Get());
};

INSTANTIATE_TEST_SUITE_P(Synchronised, NodeChain, testing::Bool());

TEST_P(NodeChain, ChangesAreCollectedAndCascade)
{
    ASSERT_OK(first->BeginModify());
    EXPECT_OK(first->Change(0x10));
    EXPECT_OK(first->Change(0x02));
    EXPECT_EQ(heard->TakeChanges(), Masks{});
    EXPECT_OK(first->EndModify());
    // The two changes are merged into one mask, 0x10 | 0x02 = 0x12.
    EXPECT_EQ(heard->TakeChanges(), Masks{0x12});

    EXPECT_OK(first->BeginModify());
    EXPECT_OK(first->EndModify());
    EXPECT_OK(first->Change(0));
    EXPECT_OK(first->NotifyManager().NotifyModify(4));
    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*first));
    EXPECT_OK(debug->NotifyAllModified());
    // The empty modification leaves no entry, whereas an explicit change of 0 does. 63 is the
    // lowest six bits set.
    EXPECT_EQ(heard->TakeChanges(), (Masks{0, 4, 63}));
}

TEST_P(NodeChain, AChangeThatComesByTwoPathsIsAnnouncedOnceIfSynchronised)
{
    ASSERT_OK(last->SetInputObject(1, first.Get()));
    EXPECT_OK(first->Change(1));
    // The parentheses matter: they make one or two entries of value 1, where braces would list two
    // values.
    EXPECT_EQ(heard->TakeChanges(), Masks(GetParam() ? 1 : 2, 1));
}

TEST_P(NodeChain, StatusTravelsDownAndCancelTravelsBack)
{
    heard->cancelAt = 1;
    EXPECT_RESULT(first->Analyse(), QRW_E_CANCELLED);
    EXPECT_EQ(heard->statuses, std::vector<std::string>{"half"});
    // The sender is the object that the recorder listens to, not the one where the status began.
    EXPECT_EQ(heard->lastStatusSender, last.Get());
}

TEST_P(NodeChain, ALockCoversEverythingUpstream)
{
    const HRESULT answer = GetParam() ? S_OK : S_FALSE;
    EXPECT_RESULT(middle->LockWithKey(7), answer);
    // The two are middle and first; last reads from middle and stays free.
    EXPECT_EQ(host->HeldObjects(), GetParam() ? 2 : 0);
    EXPECT_RESULT(middle->UnlockWithKey(7), answer);
    EXPECT_RESULT(middle->EnterModify(nullptr), answer);
    EXPECT_EQ(host->HeldObjects(), GetParam() ? 2 : 0);
    EXPECT_RESULT(middle->LeaveModify(), answer);
}

TEST_P(NodeChain, ACycleIsRefused)
{
    // The round with `first` itself shows that an object cannot be its own input either.
    for (const Ref<Node>& input : {first, middle, last}) {
        EXPECT_TRUE(first->NotifyModel().WouldCloseCycle(input.Get()));
        EXPECT_RESULT(first->SetInputObject(0, input.Get()), E_INVALIDARG);
    }
    EXPECT_FALSE(last->NotifyModel().WouldCloseCycle(first.Get()));

    // Now middle feeds both inputs of last. Clearing one must keep the link alive, and only
    // clearing the second lifts the ban on the cycle.
    ASSERT_OK(last->SetInputObject(1, middle.Get()));
    ASSERT_OK(last->SetInputObject(0, nullptr));
    EXPECT_TRUE(first->NotifyModel().WouldCloseCycle(last.Get()));
    ASSERT_OK(last->SetInputObject(1, nullptr));
    EXPECT_FALSE(first->NotifyModel().WouldCloseCycle(last.Get()));
}

TEST_P(NodeChain, OfTwoThreadsThatWouldCloseACycleOneIsRefused)
{
    for (int round = 0; round < 100; ++round) {
        const Ref<Node> one = Node::Make(), other = Node::Make();
        std::atomic<int> ready = 0, refused = 0;
        const auto link = [&](Node* reader, Node* input) {
            // Each side waits until both have arrived, so that the two calls overlap as far as
            // possible.
            for (++ready; ready < 2;)
                std::this_thread::yield();
            refused += reader->SetInputObject(0, input) == E_INVALIDARG;
        };
        std::thread thread(link, one.Get(), other.Get());
        link(other.Get(), one.Get());
        thread.join();
        // Which side loses is open, but never both or neither. The check comes after the join,
        // since destroying a joinable thread ends the program.
        ASSERT_EQ(refused, 1);
    }
}

TEST_P(NodeChain, AFilterAttachedInsideItsInputsModificationHearsOfIt)
{
    // Cuts the chain while the recorder stays on last. The change is made before the new link
    // exists, but it is announced only at EndModify, so it must still arrive, and once.
    ASSERT_OK(last->ClearInputObjects());
    ASSERT_OK(first->BeginModify());
    EXPECT_OK(first->Change(1));
    EXPECT_OK(last->SetInputObject(0, first.Get()));
    EXPECT_OK(first->EndModify());
    EXPECT_EQ(heard->TakeChanges(), Masks{1});
}

} // namespace
