// What an object's listeners and inputs are told, call by call.
#include "qrw/SettingProperty.h"
#include "tests/framework/notify/Node.h"
#include "tests/framework/notify/Probe.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/RecordingSinks.h"

namespace {

// One node with three probes, which a test attaches as listeners, as inputs or not at all.
class Protocol : public testing::Test {
protected:
    // The node has to go before the counts are read, since it holds references to the probes. Left
    // to the members' own destruction, it would go only after this check.
    ~Protocol() override
    {
        node.Reset();
        for (const Probe& probe : probes)
            EXPECT_EQ(probe.references, 0);
    }

    // Empties the log, so each expectation covers only the calls since the one before.
    std::string TakeLog() { return std::exchange(log, {}); }

    // Both go backwards, to show that the order of the walks is that of the addresses.
    void Listen()
    {
        for (Probe* probe : {&c, &b, &a})
            ASSERT_OK(node->AddNotify(&probe->sink));
    }

    void Link()
    {
        for (Probe* probe : {&c, &b, &a})
            ASSERT_OK(node->NotifyModel().AddLinkedObject(probe));
    }

    // The order of these members matters. The host is attached before the node is made, and the
    // log exists before the probes bind to it. As elements of one array, a, b and c have rising
    // addresses.
    AttachedHost host;
    std::string log;
    Probe probes[3] = {{log, 'a'}, {log, 'b'}, {log, 'c'}};
    Probe &a = probes[0], &b = probes[1], &c = probes[2];
    Ref<Node> node = Node::Make();
};

// Opening goes in two rounds: every listener is entered before the first is validated. The later
// strings are built from the earlier ones, so they must stay in this order.
const std::string kEntered = "Enter.a Enter.b Enter.c ";
const std::string kOpened = kEntered + "Validate.a Validate.b Validate.c ";
const std::string kEnded = "End.a End.b End.c ";

// The nested change is silent until the outer modification ends. Then each listener gets its whole
// Begin, Modify, End before the next one's turn, and a last round of End closes what the opening
// began.
TEST_F(Protocol, OnlyTheOutermostModificationReachesTheListeners)
{
    Listen();
    ASSERT_OK(node->BeginSettingModify());
    EXPECT_EQ(TakeLog(), kOpened);
    EXPECT_OK(node->Change(1));
    EXPECT_EQ(TakeLog(), "");
    EXPECT_OK(node->EndSettingModify());
    EXPECT_EQ(TakeLog(), "Begin.a Modify.a End.a Begin.b Modify.b End.b Begin.c Modify.c End.c " + kEnded);

    // With nothing open, an end is refused, and none of these three calls gets as far as a
    // listener.
    EXPECT_RESULT(node->EndModify(), E_INVALIDARG);
    EXPECT_RESULT(node->ValidateModify(nullptr), E_POINTER);
    EXPECT_RESULT(node->NotifyManager().PropagateValidateModify(nullptr), E_POINTER);
    EXPECT_EQ(TakeLog(), "");
}

// Registers one recorder with a manager that has no owner, and returns the masks it heard. One
// entry in the result means that all changes came in a single call.
template <class Manager, class Sink, class Sender>
std::vector<u32> AllChangesOf(StandIn::Ledger& ledger)
{
    Manager manager(nullptr);
    const auto heard = StandIn::Make<ChangeRecorder<Sink, Sender>>(ledger);
    EXPECT_OK(manager.AddNotify(heard.Get()));
    EXPECT_OK(manager.NotifyModifyAll());
    EXPECT_OK(manager.RemoveNotify(heard.Get()));
    return heard->TakeChanges();
}

TEST_F(Protocol, EachKindOfObjectAnnouncesEveryChangeOfItsOwnKind)
{
    using namespace StandIn;
    using PropertySink = ChangeSink<IQRW_SettingPropertyNotify, IQRW_SettingProperty>;
    using Masks = std::vector<u32>;
    Ledger& ledger = host.GetLedger();
    // A filter has six change bits and an effect two; the property list announces all 32.
    EXPECT_EQ((AllChangesOf<CQRWCPP_NotifyManager_FilterT, FilterSink, IQRW_Filter>(ledger)), Masks{0x3F});
    // The inner parentheses keep the commas between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((AllChangesOf<CQRWCPP_NotifyManager_EffectT, EffectSink, IQRW_Effect>(ledger)), Masks{0x3});
    EXPECT_EQ((AllChangesOf<CQRWCPP_NotifyManager_SettingPropertyT, PropertySink, IQRW_SettingProperty>(ledger)),
              Masks{0xFFFFFFFF});
}

// The node's change draws the downstream node in, so b is entered with a's context. The downstream
// node's own change does not reach upstream: a keeps its old context while b gets a new one.
TEST_F(Protocol, EveryObjectDrawnInGetsTheContextOfTheFirst)
{
    const Ref<Node> downstream = Node::Make(node.Get());
    ASSERT_OK(node->AddNotify(&a.sink));
    ASSERT_OK(downstream->AddNotify(&b.sink));
    ASSERT_OK(node->Change(1));
    EXPECT_NE(a.context, nullptr);
    EXPECT_EQ(b.context, a.context);
    ASSERT_OK(downstream->Change(1));
    EXPECT_NE(b.context, a.context);
}

TEST_F(Protocol, ARefusalIsRolledBack)
{
    // What a listener gets depends on how far it came. One that was validated gets End, one that
    // only entered gets Leave, and the one that refused gets nothing. With b refusing to validate,
    // c has only entered and gets Leave, while a was validated and gets End.
    const struct {
        Probe& probe;
        const char* call;
        std::string log;
    } cases[] = {
        {a, "Enter", "Enter.a "},
        {c, "Enter", kEntered + "Leave.a Leave.b "},
        {a, "Validate", kEntered + "Validate.a Leave.b Leave.c "},
        {b, "Validate", kEntered + "Validate.a Validate.b Leave.c End.a "},
        {c, "Validate", kOpened + "End.b End.a "},
    };
    Listen();
    for (const auto& each : cases) {
        each.probe.answers[each.call] = E_FAIL;
        EXPECT_RESULT(node->Change(1), E_FAIL);
        EXPECT_EQ(TakeLog(), each.log);
        EXPECT_EQ(host->HeldObjects(), 0);
        // Without this the refusal of one case would also show up in the next.
        each.probe.answers.clear();
    }
}

TEST_F(Protocol, AListenerMayAskForARestartUnlessItTakesNoPart)
{
    Listen();
    b.asksForRetry = true;
    EXPECT_OK(node->BeginModify());
    // The first round is undone just as after a refusal by b, then a full second round follows,
    // within one BeginModify.
    EXPECT_EQ(TakeLog(), kEntered + "Validate.a Validate.b Leave.c End.a " + kOpened);
    EXPECT_OK(node->EndModify());

    b.asksForRetry = true;
    // S_FALSE is how a listener says that it takes no part, so its request is ignored and there is
    // one round only. The leading End calls in the log belong to the modification closed above.
    b.answers["Validate"] = S_FALSE;
    EXPECT_OK(node->BeginModify());
    EXPECT_EQ(TakeLog(), kEnded + kOpened);
    EXPECT_OK(node->EndModify());
}

// A failure stops the delivery to later listeners, except that a failing End lets it go on. A
// listener that failed to begin gets no End for the delivery, one that failed in Modify does. The
// closing round reaches all three in every case.
TEST_F(Protocol, AFailingListenerLeavesNobodyInsideTheModification)
{
    const std::string toA = "Begin.a Modify.a End.a ";
    const struct {
        const char* call;
        std::string delivery;
    } cases[] = {
        {"Begin", toA + "Begin.b "},
        {"Modify", toA + "Begin.b Modify.b End.b "},
        {"End", toA + "Begin.b Modify.b End.b Begin.c Modify.c End.c "},
    };
    Listen();
    // The last listener fails as well, with another code, so the result shows that the first
    // failure is the one returned.
    c.answers["End"] = E_FAIL;
    for (const auto& each : cases) {
        // The code of an end with nothing open, which must not be taken for one.
        b.answers = {{each.call, E_INVALIDARG}};
        ASSERT_OK(node->BeginModify());
        EXPECT_OK(node->Change(1));
        EXPECT_RESULT(node->EndModify(), E_INVALIDARG);
        EXPECT_EQ(TakeLog(), kOpened + each.delivery + kEnded);
        EXPECT_EQ(host->HeldObjects(), 0);
    }
    // The listener would still fail an End, but with no modification open it is not asked for one.
    EXPECT_OK(node->RemoveNotify(&c.sink));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(Protocol, AListenerJoinsAndLeavesARunningModificationOnce)
{
    ASSERT_OK(node->BeginModify());
    EXPECT_RESULT(node->AddNotify(nullptr), E_POINTER);
    EXPECT_RESULT(node->RemoveNotify(nullptr), E_POINTER);
    EXPECT_OK(node->AddNotify(&a.sink));
    // A second registration only raises a count: there is one Begin and one reference, and the
    // first removal sends no End.
    EXPECT_OK(node->AddNotify(&a.sink));
    EXPECT_OK(node->RemoveNotify(&a.sink));
    EXPECT_EQ(TakeLog(), "Begin.a ");
    EXPECT_EQ(a.references, 1);

    // A listener that refuses to begin is not registered and its sink is never referenced.
    // Removing it afterwards succeeds and does nothing.
    b.answers["Begin"] = E_FAIL;
    EXPECT_RESULT(node->AddNotify(&b.sink), E_FAIL);
    EXPECT_FALSE(b.sink.referenced);
    EXPECT_OK(node->RemoveNotify(&b.sink));
    // When its End fails the listener stays registered, with its reference, so the removal can be
    // tried again. That is why End.a appears twice in the log.
    a.answers["End"] = E_FAIL;
    EXPECT_RESULT(node->RemoveNotify(&a.sink), E_FAIL);
    EXPECT_EQ(a.references, 1);
    a.answers.clear();
    EXPECT_OK(node->RemoveNotify(&a.sink));
    EXPECT_OK(node->EndModify());
    EXPECT_EQ(TakeLog(), "Begin.b End.a End.a ");
}

TEST_F(Protocol, ListenersThatDoNotDetachAreReleasedAllTheSame)
{
    Listen();
    // The second registration of b outlasts the one removal that its sink makes when detached, yet
    // its reference has to go.
    ASSERT_OK(node->AddNotify(&b.sink));
    EXPECT_OK(node->NotifyManager().RemoveAllNotifies(true));
    EXPECT_EQ(TakeLog(), "Detach.a Detach.b Detach.c ");
    EXPECT_EQ(b.references, 0);

    Listen();
    // The failure keeps c from being told to detach, but c must be released too, which the
    // fixture's destructor checks. Only the end of the log is compared, because finalising the
    // node opens modifications of its own first.
    b.answers["Detach"] = E_FAIL;
    node.Reset();
    EXPECT_TRUE(log.ends_with("End.c Detach.a Detach.b ")) << log;
}

// Save locks the node again without locking the inputs again. Its walk stops at b's failure, but
// unlocking passes over b's failure, goes on to a and succeeds. Unlocking runs in the reverse
// order of locking.
TEST_F(Protocol, OnlyTheOutermostLockReachesTheInputs)
{
    Link();
    ASSERT_OK(node->Lock());
    b.answers = {{"Walk", E_FAIL}, {"Unlock", E_FAIL}};
    EXPECT_RESULT(node->Save(nullptr), E_FAIL);
    EXPECT_OK(node->Unlock());
    EXPECT_EQ(TakeLog(), "Lock.a Lock.b Lock.c Walk.a Walk.b Unlock.c Unlock.b Unlock.a ");
}

// If the host's call fails once all inputs are locked, all three are unlocked. If c itself
// refuses, only b and a are, since c was never locked.
TEST_F(Protocol, AFailedLockIsUndoneAndEndsItsBroadcast)
{
    Link();
    host.GetLedger().FailCall("ConfirmLock");
    EXPECT_RESULT(node->Lock(), StandIn::Ledger::kInjectedFailure);
    EXPECT_EQ(TakeLog(), "Lock.a Lock.b Lock.c Unlock.c Unlock.b Unlock.a ");
    c.answers["Lock"] = E_FAIL;
    EXPECT_RESULT(node->Lock(), E_FAIL);
    EXPECT_EQ(TakeLog(), "Lock.a Lock.b Lock.c Unlock.b Unlock.a ");
    EXPECT_EQ(host->HeldObjects(), 0);

    // Removing an input and locking the other two would go wrong if a failed lock still counted as
    // running.
    EXPECT_OK(node->NotifyModel().RemoveLinkedObject(&c));
    EXPECT_EQ(c.references, 0);
    EXPECT_OK(node->Process(nullptr, 0));
    EXPECT_EQ(TakeLog(), "Lock.a Lock.b Unlock.b Unlock.a ");
}

// The inputs are fixed when the lock is taken. Though a is removed meanwhile, it keeps its
// reference until the unlock, which goes to a and not to the newly added b. The next lock uses b
// alone.
TEST_F(Protocol, ALockKeepsToTheInputsThatItBeganWith)
{
    CQRWCPP_NotifyModel& model = node->NotifyModel();
    EXPECT_RESULT(model.AddLinkedObject(nullptr), E_POINTER);
    ASSERT_OK(model.AddLinkedObject(&a));
    ASSERT_OK(node->Lock());
    EXPECT_OK(model.RemoveLinkedObject(&a));
    EXPECT_OK(model.AddLinkedObject(&b));
    EXPECT_EQ(a.references, 1);
    EXPECT_OK(node->Unlock());
    EXPECT_EQ(a.references, 0);
    EXPECT_OK(node->Process(nullptr, 0));
    EXPECT_EQ(TakeLog(), "Lock.a Unlock.a Lock.b Unlock.b ");
}

TEST_F(Protocol, OnlyAnInputsFirstAndLastRegistrationChangeTheLinks)
{
    CQRWCPP_LinkedObjects linked;
    std::string changes;
    // The count goes 1, 2, 1, 0, and a removal too many leaves it at 0. Only the steps to and from
    // zero report a change, and the surplus removal still succeeds.
    for (const char step : std::string_view("++---")) {
        EXPECT_OK(step == '+' ? linked.Add(&a) : linked.Remove(&a));
        changes += linked.TakeChanged() ? 'y' : 'n';
    }
    EXPECT_EQ(changes, "ynnyn");
}

// Creation fails before the node is complete, and the check inside Node::Finalize then covers the
// clean-up as well.
TEST_F(Protocol, AnObjectWithoutASynchroniserIsFinalisedWithoutOne)
{
    host.GetLedger().FailCall("CreateObjectSynchronizer");
    Ref<Node> failed;
    EXPECT_RESULT(CQRW_Object<Node>::CreateInstance(nullptr, failed.Put()), StandIn::Ledger::kInjectedFailure);
}

// The sink is a separate object, but the one it names as synchronised is the node that owns it.
TEST_F(Protocol, AFiltersListenerHandsOutTheFilter)
{
    Ref<IQRW_Notify> notify;
    ASSERT_OK(notify.Query(*node->sink));
    EXPECT_RESULT(notify->GetSynchronizedObject(nullptr), E_POINTER);
    Ref<IQRW_SynchronizedObject> object;
    EXPECT_OK(notify->GetSynchronizedObject(object.Put()));
    EXPECT_EQ(object.Get(), node.Get());
}

} // namespace
