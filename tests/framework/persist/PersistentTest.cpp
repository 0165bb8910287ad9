#include "tests/framework/persist/Sample.h"

#include <algorithm>

namespace PersistTest {
namespace {

using Listener = ListenerT<IQRW_EffectNotify, IQRW_Effect>;

constexpr HRESULT kFailure = StandIn::Ledger::kInjectedFailure;

constexpr GUID kTag = Key(41);
constexpr GUID kNote = Key(42);
constexpr GUID kAbsent = Key(43);

/// Adds a record in memory, one through the accessors, and one that the accessors disown.
class Annotated : public Sample {
public:
    std::array<u8, 2> tag{7, 8};
    std::vector<u8> note{9};
    std::vector<GUID> unhandled;
    int loadsEnded = 0;

protected:
    HRESULT InitializeInstance(void* param) override
    {
        QRW_RETURN_IF_FAILED(Sample::InitializeInstance(param));
        QRW_RETURN_IF_FAILED(SetGuidEntry(kAbsent, nullptr, 0));
        QRW_RETURN_IF_FAILED(SetGuidEntry(kNote, nullptr, 0));
        return SetGuidEntry(kTag, tag.data(), 2);
    }

    HRESULT GetRecordData(const GUID& key, void* buffer, u32, u32* needed) override
    {
        if (key != kNote)
            return E_INVALIDARG;
        if (buffer)
            std::ranges::copy(note, static_cast<u8*>(buffer));
        *needed = u32(note.size());
        return S_OK;
    }

    HRESULT SetRecordData(const GUID& key, const void* data, u32 size) override
    {
        if (key != kNote)
            return E_INVALIDARG;
        note.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
        return S_OK;
    }

    HRESULT OnUnhandledChunk(const GUID& key, IQRW_ChunkReader&) override
    {
        unhandled.push_back(key);
        return S_FALSE;
    }

    HRESULT OnEndLoad() override
    {
        ++loadsEnded;
        return S_FALSE;
    }
};

class Persistent : public SampleTest {
protected:
    void SetUp() override { ASSERT_OK(sample->AddNotify(listener.Get())); }

    /// Some of everything. 0x100 comes before 0x1, since keys are ordered by their stored bytes.
    static SavedState FullState()
    {
        return {Entry::Chunk(CHUNK_UserData_DelphiCompatible,
                             {Entry::Record(Key(0x100), {1, 2, 3}), Entry::Record(Key(0x1), {4})}),
                Entry::Chunk(CHUNK_Extension),
                Entry::Value(kGain, 0.5),
                Entry::Value(kCount, i32{12}),
                Entry::Value(kMuted, TRUE),
                Entry::Record(kTag, {5, 6}),
                Entry::Record(kNote, {1, 1, 2, 3, 5})};
    }

    /// Makes each host call of that name fail in turn, and expects `answer` of `operation` every time.
    template <class Operation>
    void FailEach(const char* name, HRESULT answer, Operation operation)
    {
        for (long call = 1;; ++call) {
            host.GetLedger().FailCall(name, call);
            const HRESULT result = operation();
            if (host.GetLedger().FailedCall().empty()) {
                EXPECT_GT(call, 1) << name << " is never called";
                return;
            }
            EXPECT_RESULT(result, answer) << name << " number " << call;
        }
    }

    const Ref<Listener> listener = StandIn::Make<Listener>(host.GetLedger());
    const Ref<Annotated> sample = CreateWithSettings<Annotated>();
};

TEST_F(Persistent, SavesUserDataExtensionSettingsAndRecordsInThatOrder)
{
    const GUID first = Key(0x100);
    const GUID second = Key(0x1);
    EXPECT_OK(sample->SetUserData(&second, "\4", 1));
    EXPECT_OK(sample->SetUserData(&first, "\1\2\3", 3));
    sample->gain = 0.5;
    sample->count = 12;
    sample->muted = TRUE;
    sample->tag = {5, 6};
    sample->note = {1, 1, 2, 3, 5};
    EXPECT_EQ(Saved(*sample), FullState());
    EXPECT_EQ(listener->masks, Masks{});
    EXPECT_RESULT(sample->Save(nullptr), E_INVALIDARG);
}

TEST_F(Persistent, LoadsEntriesInAnyOrderAsOneModification)
{
    SavedState reversed = FullState();
    std::ranges::reverse(reversed);
    EXPECT_OK(Load(*sample, reversed));
    EXPECT_EQ(Saved(*sample), FullState());
    EXPECT_EQ(listener->masks, Masks{kGainChanged | kCountChanged | kMutedChanged});
    EXPECT_RESULT(sample->Load(nullptr), E_INVALIDARG);
    EXPECT_EQ(sample->loadsEnded, 1);
    // The hook is a modification that changes nothing, whatever the host passes.
    EXPECT_OK(sample->InvokeHook(0xFFFFFFFF));
    EXPECT_EQ(listener->masks.size(), 1u);
}

TEST_F(Persistent, TakesWhatItCanFromAnOddState)
{
    EXPECT_OK(Load(*sample, {
                                Entry::Chunk(CHUNK_UserData_Standard, {Entry::Record(Key(1), {1})}),
                                Entry::Value(kCount, i64{0x500000004}), // too long: the first four bytes count
                                Entry::Value(kCount, i32{-1}),          // refused by the setter
                                Entry::Record(kMuted, {1, 0}),          // too short
                                Entry::Value(kGainAsWritten, 0.25),
                                Entry::Value(kGainAsRead, 8.0),
                                Entry::Record(kTag, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                Entry::Record(kTag, {6}),
                                Entry::Record(kAbsent, {1}),
                                Entry::Record(kNote, {}),
                            }));
    SavedState expected = Settings(0.25, 4, FALSE);
    expected.insert(expected.end(), {Entry::Record(kTag, {6, 2}), Entry::Record(kNote, {})});
    EXPECT_EQ(Saved(*sample), Framed(expected));
    EXPECT_EQ(sample->unhandled, (std::vector{CHUNK_UserData_Standard, kGainAsRead}));
}

TEST_F(Persistent, OnlyAUserDataChunkReplacesTheUserData)
{
    ASSERT_OK(Load(*sample, FullState()));
    EXPECT_OK(Load(*sample, {}));
    EXPECT_EQ(sample->GetUserDataCount(), 2u);
    EXPECT_OK(Load(
        *sample, {Entry::Chunk(CHUNK_UserData_DelphiCompatible, {Entry::Record(Key(5), {1}), Entry::Record(Key(6), {}),
                                                                 Entry::Record(Key(5), {2, 3})})}));
    EXPECT_EQ(Saved(*sample).front().entries, SavedState{Entry::Record(Key(5), {2, 3})});
}

TEST_F(Persistent, UserDataAreNeverCutAndAnEmptyValueRemovesItsKey)
{
    ASSERT_OK(Load(*sample, FullState()));
    GUID key{};
    EXPECT_RESULT(sample->GetUserDataKey(2, &key), E_INVALIDARG);
    EXPECT_RESULT(sample->GetUserDataKey(0x80000000, &key), E_INVALIDARG);
    EXPECT_OK(sample->GetUserDataKey(0, &key));
    EXPECT_EQ(key, Key(0x100));

    std::array<u8, 4> bytes{};
    u32 needed = 0;
    EXPECT_RESULT(sample->SetUserData(&key, nullptr, 4), E_INVALIDARG);
    EXPECT_RESULT(sample->SetUserData(&key, bytes.data(), 0x80000000), E_INVALIDARG);
    EXPECT_RESULT(sample->GetUserData(&key, nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_RESULT(sample->GetUserData(&key, bytes.data(), 2, &needed), E_INVALIDARG);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_OK(sample->GetUserData(&key, nullptr, 0, &needed));
    EXPECT_EQ(needed, 3u);
    EXPECT_OK(sample->GetUserData(&key, bytes.data(), 4, nullptr));
    EXPECT_EQ(bytes, (std::array<u8, 4>{1, 2, 3, 0}));

    EXPECT_OK(sample->SetUserData(&key, nullptr, 0));
    EXPECT_OK(sample->SetUserData(&key, nullptr, 0));
    EXPECT_RESULT(sample->GetUserData(&key, nullptr, 0, &needed), E_INVALIDARG);
    EXPECT_EQ(sample->GetUserDataCount(), 1u);
}

TEST_F(Persistent, SaveReportsEveryFailureOfTheHost)
{
    ASSERT_OK(Load(*sample, FullState()));
    SavedState state;
    for (const char* name : {"BeginLock", "BeginChunk", "WriteData", "EndChunk"})
        FailEach(name, kFailure, [&] { return StandIn::SaveState(host.GetLedger(), *sample, state); });
    EXPECT_EQ(state, FullState());
}

TEST_F(Persistent, LoadReportsEveryFailureOfTheReaderButTheEndOfALevel)
{
    const auto load = [&] { return Load(*sample, FullState()); };
    for (const char* name : {"GetCurrentKey", "EnterChunk", "ReadData", "LeaveChunk"})
        FailEach(name, kFailure, load);
    FailEach("MoveNext", S_OK, load);
    host.GetLedger().FailCall("EnterModify");
    EXPECT_RESULT(load(), kFailure);
}

/// Its gain setter runs out of memory for one value.
class Exhausted : public Annotated {
public:
    static constexpr double kTooMuch = 13.0;

    HRESULT QRW_CALL SetGain(double value) override
    {
        return value == kTooMuch ? E_OUTOFMEMORY : Annotated::SetGain(value);
    }
};

TEST_F(Persistent, AFailingSetterCostsItsSettingAloneAndIsReportedAtTheEnd)
{
    const auto exhausted = CreateWithSettings<Exhausted>();
    ASSERT_OK(exhausted->AddNotify(listener.Get()));
    EXPECT_RESULT(Load(*exhausted, Settings(Exhausted::kTooMuch, 12, TRUE)), E_OUTOFMEMORY);
    EXPECT_EQ(exhausted->gain, 1.0);
    EXPECT_EQ(exhausted->count, 12);
    EXPECT_EQ(exhausted->muted, TRUE);
    EXPECT_EQ(exhausted->loadsEnded, 1);
    EXPECT_EQ(listener->masks, Masks{kCountChanged | kMutedChanged});
    EXPECT_OK(Load(*exhausted, Settings(0.5, 12, TRUE))) << "the failure is reported once";
    ASSERT_OK(exhausted->RemoveNotify(listener.Get()));
}

TEST_F(Persistent, AFailedLoadKeepsAndAnnouncesWhatItHadChanged)
{
    host.GetLedger().FailCall("ReadData", 2);
    EXPECT_RESULT(Load(*sample, Settings(0.5, 12, TRUE)), kFailure);
    EXPECT_EQ(sample->gain, 0.5);
    EXPECT_EQ(sample->count, 3);
    EXPECT_EQ(listener->masks, Masks{kGainChanged});
    EXPECT_EQ(sample->loadsEnded, 0);
}

} // namespace
} // namespace PersistTest
