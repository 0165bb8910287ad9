// What an object tells a synchroniser, call by call, for answers that the stand-in's never gives.
#include "tests/framework/notify/Node.h"
#include "tests/framework/notify/Probe.h"
#include "tests/support/AttachedHost.h"

namespace {

/// Writes its calls into the log, and takes each yes or no that it must answer from the script.
struct ScriptedSynchronizer final : IQRW_ObjectSynchronizer {
    HRESULT QRW_CALL QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The count is constant because the fixture owns this object as a plain member; Release must
    // never delete it.
    u32 QRW_CALL AddRef() override { return 1; }
    u32 QRW_CALL Release() override { return 1; }
    BOOL QRW_CALL IsSynchronizationEnabled() override { return TRUE; }

    // The lock token is fixed at 55 here and at 66 in BeginUnlock, so the keys that the probe
    // records tell which call each one came from.
    HRESULT QRW_CALL BeginLock(u32 key, u32 token, BOOL* first, u32* lockToken) override
    {
        *lockToken = 55;
        return Note("BeginLock", {key, token}, {first});
    }

    HRESULT QRW_CALL ConfirmLock(u32 key, u32 token, BOOL* retry) override
    {
        return Note("ConfirmLock", {key, token}, {retry});
    }

    HRESULT QRW_CALL BeginUnlock(u32 key, BOOL* last, u32* lockToken) override
    {
        *lockToken = 66;
        return Ignored("BeginUnlock", {key}, {last});
    }

    HRESULT QRW_CALL EnterModify(IUnknown* context, BOOL* first) override
    {
        // Logs only whether there was a context, as 0 or 1.
        return Note("EnterModify", {context != nullptr}, {first});
    }

    HRESULT QRW_CALL BeginValidateModify(BOOL* need, BOOL* retry) override
    {
        return Ignored("BeginValidate", {}, {need, retry});
    }

    HRESULT QRW_CALL BeginEndModify(BOOL linksChanged, BOOL* fire) override
    {
        return Ignored("BeginEnd", {u32(linksChanged)}, {fire});
    }

    HRESULT QRW_CALL AbortLock(u32 token) override { return Ignored("AbortLock", {token}); }
    HRESULT QRW_CALL EndUnlock(u32 key) override { return Ignored("EndUnlock", {key}); }
    HRESULT QRW_CALL LeaveModify(BOOL* last) override { return Ignored("LeaveModify", {}, {last}); }
    HRESULT QRW_CALL CommitValidateModify() override { return Ignored("Commit"); }
    HRESULT QRW_CALL AbortValidateModify() override { return Ignored("Abort"); }
    HRESULT QRW_CALL FinishEndModify() override { return Ignored("FinishEnd"); }

    // Appends the name, the arguments after dots and a space, as in "BeginLock.7.8 ". Then each
    // answer takes one letter from the script, in the order of the list, so a script must count
    // the answers of every call, LeaveModify included.
    HRESULT Note(const char* call, const std::vector<u32>& arguments, const std::vector<BOOL*>& answers)
    {
        log += call;
        for (const u32 argument : arguments)
            log += '.' + std::to_string(argument);
        log += ' ';
        // A yes is -1 instead of TRUE, so code that compares with TRUE rather than testing for
        // non-zero fails here.
        for (BOOL* answer : answers) {
            *answer = script.starts_with('y') ? -1 : FALSE;
            script.erase(0, 1);
        }
        return S_OK;
    }

    /// For the calls whose result means nothing.
    HRESULT Ignored(const char* call, const std::vector<u32>& arguments = {}, const std::vector<BOOL*>& answers = {})
    {
        // The answers are still filled in and use up their letters; an object that heeds the
        // failure breaks the expected log.
        Note(call, arguments, answers);
        return E_FAIL;
    }

    std::string log;
    std::string script; // "No" once it has run out.
};

class AnyHost : public testing::Test {
protected:
    void Script(const char* answers)
    {
        // Clearing the log as well keeps the calls of the setup out of the comparison.
        synchronizer.script = answers;
        log.clear();
    }

    // The order matters: the host and the probe refer to the synchroniser and its log, and members
    // are destroyed in reverse, so both must be declared after it.
    ScriptedSynchronizer synchronizer;
    std::string& log = synchronizer.log;
    AttachedHost host{{.synchronizer = &synchronizer}};
    Probe probe{log, 'a'};
    Ref<Node> node = Node::Make();
};

TEST_F(AnyHost, KeysAndTokensGoWhereTheyBelongAcrossARetry)
{
    ASSERT_OK(node->NotifyModel().AddLinkedObject(&probe));
    // First lock, retry, first lock again, no retry, last unlock.
    Script("yyyny");
    EXPECT_OK(node->LockWithToken(7, 8));
    EXPECT_OK(node->UnlockWithKey(9));
    const std::string attempt = "BeginLock.7.8 Lock.a ConfirmLock.7.8 ";
    EXPECT_EQ(log, attempt + "Unlock.a AbortLock.8 " + attempt + "BeginUnlock.9 Unlock.a EndUnlock.9 ");
    // The probe is locked with key 7 and token 55, and unlocked with 55 when the attempt is given
    // up. After the second attempt the real unlock brings 66.
    EXPECT_EQ(probe.keys, (std::vector<u32>{7, 55, 55, 7, 55, 66}));
}

TEST_F(AnyHost, TheInputsAreReachedWithoutAFirstLockToo)
{
    ASSERT_OK(node->NotifyModel().AddLinkedObject(&probe));
    // The first answer denies a first lock, yet the inputs are walked, without a ConfirmLock. The
    // second makes the unlock the last, which releases the probe.
    Script("ny");
    EXPECT_OK(node->Save(nullptr));
    EXPECT_EQ(log, "BeginLock.0.0 Walk.a BeginUnlock.0 Unlock.a EndUnlock.0 ");
}

TEST_F(AnyHost, AModificationIsRetriedForTheHostAndForAListener)
{
    ASSERT_OK(node->AddNotify(&probe.sink));
    ASSERT_OK(node->NotifyModel().AddLinkedObject(&probe));
    probe.asksForRetry = true;
    // In the first line the host denies a first entry and asks for a retry, so LeaveModify
    // follows. The next two are full passes: the probe's request ends one with an Abort, and the
    // other is committed. The last letter lets EndModify fire.
    Script("nnyy"
           "yyn"
           "yyn"
           "y");
    EXPECT_OK(node->BeginModify());
    EXPECT_OK(node->EndModify());
    const std::string pass = "EnterModify.0 Enter.a BeginValidate Validate.a ";
    EXPECT_EQ(log, "EnterModify.0 BeginValidate LeaveModify " + pass + "Abort " + pass +
                       "Commit BeginEnd.1 End.a FinishEnd ");
}

TEST_F(AnyHost, AFilterJoinsItsOwnThreadsModificationWithoutALock)
{
    const Ref<Node> reader = Node::Make();
    Script("yyn");
    ASSERT_OK(node->BeginModify());
    // From here every answer is no, so this thread's entry is not the first. The log covers
    // AddNotify and RemoveNotify together and must hold no BeginLock.
    Script("");
    EXPECT_OK(node->AddNotify(reader->sink.Get()));
    EXPECT_OK(node->RemoveNotify(reader->sink.Get()));
    EXPECT_EQ(log, "EnterModify.0 BeginValidate BeginEnd.0 ");
    EXPECT_OK(node->EndModify());
}

} // namespace
