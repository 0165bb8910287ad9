// What every filter inherits, shown on a few of them.
#include "host/ProcessRequest.h"
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/Normalize.h"
#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

using namespace StandIn;
using testing::ElementsAre;

namespace {

// Works on a copy, so a test can offer a float type and its integer twin side by side.
QRW_AUDIOMEDIATYPE AsInt16(QRW_AUDIOMEDIATYPE type)
{
    type.format = QRW_FORMAT_INT16;
    return type;
}

class FilterProtocol : public ModuleTest {
protected:
    using ModuleTest::ModuleTest;

    Ref<ClipSource> NewSource()
    {
        return Make<ClipSource>(host, std::make_shared<MemoryClip>(Constant(kMono, 8, 0.5f)));
    }

    // Two begins and one end give 1. A result of 0 does not tell a source that was never begun
    // from one that was begun and ended, so some tests look at the single counts as well.
    static int OpenRuns(const Ref<ClipSource>& source) { return source->Count().begins - source->Count().ends; }

    // An index without an input is expected to succeed and give null.
    Ref<IQRW_Filter> InputOf(IQRW_Filter& of, u32 index = 0)
    {
        Ref<IQRW_Filter> input;
        EXPECT_OK(of.GetInputObject(index, input.Put()));
        return input;
    }

    // Builds source, filter, gate in that order, then tries a loop of one filter and a loop of
    // two. Both refusals must leave the source connected as before.
    void ExpectCyclesRefused()
    {
        const auto source = NewSource();
        ASSERT_OK(filter->SetInputObject(0, source.Get()));
        ASSERT_OK(gate->SetInputObject(0, filter.Get()));
        EXPECT_RESULT(filter->SetInputObject(0, filter.Get()), E_INVALIDARG);
        EXPECT_RESULT(filter->SetInputObject(0, gate.Get()), E_INVALIDARG);
        EXPECT_EQ(InputOf(*filter).Get(), source.Get());
    }

    Ref<IQRW_Filter_Effect_AudioNormalize> filter = Create(CLSID_Normalize);
    Ref<IQRW_Filter_Effect_AudioNoiseGate> gate = Create(CLSID_NoiseGate);
};

// Runs the same fixture with synchronisation switched off, so that the search for cycles is shown
// not to depend on it.
class UnsynchronizedFilters : public FilterProtocol {
protected:
    UnsynchronizedFilters() : FilterProtocol({.synchronize = false, .strict = true}) {}
};

TEST_F(FilterProtocol, NestedRunsReachTheInputsOnce)
{
    const auto source = NewSource();
    // Indices 0 to 2 stay empty, so a run has to pass over gaps to reach this input.
    ASSERT_OK(filter->SetInputObject(3, source.Get()));
    ASSERT_OK(filter->BeginProcess());
    ASSERT_OK(filter->BeginProcess());
    ASSERT_OK(filter->EndProcess());
    // One of the two nested runs is still open, so the source must not have been ended yet.
    EXPECT_EQ(OpenRuns(source), 1);
    ASSERT_OK(filter->EndProcess());
    EXPECT_EQ(source->Count().begins, 1);
    EXPECT_EQ(OpenRuns(source), 0);
    EXPECT_RESULT(filter->EndProcess(), E_ACCESSDENIED);
    // The 16 indices run from 0 to 15, so 16 is the first one refused.
    EXPECT_RESULT(filter->SetInputObject(16, source.Get()), E_INVALIDARG);
}

TEST_F(FilterProtocol, AnInputThatCannotBeginUndoesThoseBeforeIt)
{
    const Ref<ClipSource> sources[] = {NewSource(), NewSource(), NewSource()};
    for (u32 i = 0; i < 3; ++i)
        ASSERT_OK(filter->SetInputObject(2 * i, sources[i].Get()));
    // The sources sit at 0, 2 and 4. The first begins, the second fails, the first is ended again
    // and the third is never asked. The filter itself then has no open run, which is why ending it
    // is refused.
    ledger.FailCall("BeginProcess", 2);
    EXPECT_RESULT(filter->BeginProcess(), Ledger::kInjectedFailure);
    EXPECT_EQ(sources[0]->Count().ends, 1);
    EXPECT_EQ(sources[2]->Count().begins, 0);
    EXPECT_RESULT(filter->EndProcess(), E_ACCESSDENIED);
}

TEST_F(FilterProtocol, InputsChangedDuringARunJoinAndLeaveIt)
{
    const auto first = NewSource(), second = NewSource();
    ASSERT_OK(filter->BeginProcess());
    // The run is already open, so the new input has to be begun while it is being connected.
    // Setting the same input again must add neither a second run nor a second listener.
    ASSERT_OK(filter->SetInputObject(0, first.Get()));
    ASSERT_OK(filter->SetInputObject(0, first.Get()));
    EXPECT_EQ(OpenRuns(first), 1);
    EXPECT_EQ(first->Count().listeners, 1);

    ledger.FailCall("RemoveNotify");
    EXPECT_RESULT(filter->SetInputObject(0, second.Get()), Ledger::kInjectedFailure);
    EXPECT_EQ(OpenRuns(first), 1) << "an input that stays is still part of the run";

    // Here the new input is the one that fails, whereas above it was the old one that would not
    // let go. In both cases the first input must keep its one run and one listener.
    ledger.FailCall("AddNotify");
    EXPECT_RESULT(filter->SetInputObject(0, second.Get()), Ledger::kInjectedFailure);
    EXPECT_EQ(InputOf(*filter, 0).Get(), first.Get()) << "a refused input costs the filter none of the one it has";
    EXPECT_EQ(OpenRuns(first), 1);
    EXPECT_EQ(first->Count().listeners, 1);
    EXPECT_EQ(OpenRuns(second), 0) << "an input that was refused is not left begun";

    ASSERT_OK(filter->SetInputObject(5, second.Get()));
    // Clearing during a run has to end the input's part in it and take the listener off, since the
    // filter's later EndProcess no longer reaches that input.
    ASSERT_OK(filter->ClearInputObjects());
    EXPECT_FALSE(InputOf(*filter, 5));
    EXPECT_EQ(OpenRuns(second) + second->Count().listeners, 0);
}

// When the old input refuses to go, the new one is let go of again, and each is as it was before the call.
TEST_F(FilterProtocol, ARefusedRewiringLeavesBothInputsAsTheyWere)
{
    const auto first = NewSource(), other = NewSource();
    ASSERT_OK(gate->SetInputObject(0, first.Get()));
    ASSERT_OK(gate->BeginProcess());
    ledger.FailCall("RemoveNotify");
    EXPECT_RESULT(gate->SetInputObject(0, other.Get()), Ledger::kInjectedFailure);
    EXPECT_EQ(OpenRuns(other) + other->Count().listeners, 0);
    EXPECT_EQ(InputOf(*gate).Get(), first.Get());
    EXPECT_EQ(OpenRuns(first), 1);
    EXPECT_EQ(first->Count().listeners, 1);
    // Ending the run still reaches the first input, so the failed call has not upset the pairing
    // of begins and ends.
    ASSERT_OK(gate->EndProcess());
    EXPECT_EQ(OpenRuns(first), 0);
}

TEST_F(FilterProtocol, ADyingFilterLeavesItsInputEvenWhenTheHostRefuses)
{
    const auto source = NewSource();
    ASSERT_OK(filter->SetInputObject(0, source.Get()));
    const auto listener = Listen(*filter);
    ledger.FailCall("EnterModify");
    // Drops the last reference. Release cannot report an error, so the filter has to detach from
    // its source and tell its own listener even though entering the change fails.
    filter.Reset();
    // Shows that the armed failure was really met, without which the checks below would prove
    // little.
    EXPECT_EQ(ledger.FailedCall(), "EnterModify");
    EXPECT_EQ(source->Count().listeners, 0);
    EXPECT_EQ(listener->detaches, 1);
}

TEST_F(FilterProtocol, RefusesCycles)
{
    ExpectCyclesRefused();
}

TEST_F(UnsynchronizedFilters, RefuseCycles)
{
    ExpectCyclesRefused();
}

TEST_F(FilterProtocol, TheNameIsSavedAndAlwaysTerminated)
{
    const auto nameOf = [](IQRW_Filter& named) {
        // The question marks make a missing terminator visible: find would then give npos and the
        // whole buffer would come back.
        std::u16string name(QRW_NAME_CAPACITY, u'?');
        EXPECT_OK(named.GetName(name.data()));
        return name.substr(0, name.find(u'\0'));
    };
    EXPECT_EQ(nameOf(*filter), u"Audio normalization");
    ASSERT_OK(filter->SetName(u"Voice"));
    // The name is saved in a form that another class of filter can load.
    ASSERT_OK(Load(*gate, Save(*filter)));
    EXPECT_EQ(nameOf(*gate), u"Voice");

    ASSERT_OK(filter->SetName(std::u16string(300, u'x').c_str()));
    EXPECT_EQ(nameOf(*filter), std::u16string(255, u'x'));
    // 600 bytes are 300 UTF-16 units of 0x4141 with no terminator among them. Loading must cut
    // them to 255 just as SetName does.
    ASSERT_OK(Load(*filter, {SavedEntry::Record(RECORD_FilterName, std::vector<u8>(600, 0x41))}));
    EXPECT_EQ(nameOf(*filter), std::u16string(255, u'\x4141'));
}

TEST_F(FilterProtocol, ChangesGainTheContentBitOnlyInFiltersWithContentData)
{
    Ref<IQRW_Filter> fadeIn = Create(CLSID_FadeIn);
    const Chain chain = Wire({fadeIn, filter}, Constant(kMono, 8, 0.5f));
    const auto afterFade = Listen(*fadeIn), atEnd = Listen(*filter);
    for (const u32 mask : {0x01, 0x02, 0x10})
        ASSERT_OK(chain.Source().Announce(mask));
    EXPECT_THAT(afterFade->TakeChanges(), ElementsAre(0x01, 0x02, 0x10));
    // Only 0x02 gains a bit here: 0x02 | 0x10 = 0x12. The fade passes all three masks on as they
    // came, and 0x10 already has the bit.
    EXPECT_THAT(atEnd->TakeChanges(), ElementsAre(0x01, 0x12, 0x10));
}

TEST_F(FilterProtocol, StatusTravelsDownAndCancelTravelsBack)
{
    Chain chain = Wire({filter, gate}, Constant(kMono, 8, 0.5f));
    const auto listener = Listen(*gate);
    // The listener sits on the gate but cancels the work of the filter before it. The status
    // arrives with the gate as its sender, and the cancel comes back through both as the result of
    // Fill.
    listener->cancelAt = 1;
    EXPECT_RESULT(chain.Fill(0, 8).result, QRW_E_CANCELLED);
    EXPECT_EQ(listener->lastStatusSender, gate.Get());

    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*filter));
    ASSERT_OK(debug->ClearStatus());
    // Just one progress text came before the cancel. The empty one after it is from ClearStatus,
    // which also passes through the gate.
    EXPECT_THAT(listener->statuses, ElementsAre("Audio normalization completed at 0.00 %", ""));
}

TEST_F(FilterProtocol, NegotiationChoosesTheFirstFloatTypeOfTheHighestRate)
{
    Chain chain = Wire(filter, Constant(kStereo, 8, 0.5f));
    const QRW_AUDIOMEDIATYPE integers = AsInt16(FloatType(QRW_CHANNELS_STEREO, 96000, 16));
    // The integer type has the highest rate but is no candidate. The two float types at 44100 tie,
    // and the earlier mono one wins over the stereo one.
    chain.Source().Offer({integers, FloatType(QRW_CHANNELS_STEREO, 22050, 4),
                          BlockOf(FloatType(QRW_CHANNELS_MONO, 44100, 0), 5, 8),
                          FloatType(QRW_CHANNELS_STEREO, 44100, 8)});
    const QRW_AUDIOMEDIATYPE chosen = chain.Type(), expected = FloatType(QRW_CHANNELS_MONO, 44100, 8);
    // Comparing all the bytes also catches anything carried over from the offered block type that
    // a check of rate and channels would miss.
    EXPECT_EQ(std::memcmp(&chosen, &expected, sizeof chosen), 0);

    // A float type with a rate of 0 does not count as usable, so nothing is left to choose.
    chain.Source().Offer({integers, FloatType(QRW_CHANNELS_MONO, 0, 8)});
    const Negotiation refused = chain.Negotiate();
    EXPECT_RESULT(refused.result, QRW_E_NO_FLOAT_FORMAT);
    EXPECT_EQ(refused.types.size(), 2u);
}

TEST_F(FilterProtocol, FloatKeepingNegotiationListsEachFloatTypeOnce)
{
    Chain chain = Wire(gate, Constant(kMono, 8, 0.5f));
    const QRW_AUDIOMEDIATYPE a = FloatType(QRW_CHANNELS_MONO, 22050, 4), c = FloatType(QRW_CHANNELS_MONO, 44100, 8);
    // Four offers shrink to two: the integer type is dropped and so is the second a, while the
    // order of first appearance stays.
    chain.Source().Offer({a, AsInt16(c), a, c});
    const std::vector<QRW_AUDIOMEDIATYPE> types = chain.Negotiate().types;
    ASSERT_EQ(types.size(), 2u);
    EXPECT_TRUE(SameStream(types[0], a) && SameStream(types[1], c));

    chain.Source().Offer({AsInt16(c)});
    const Negotiation none = chain.Negotiate();
    // Unlike the normalizer above, the gate answers an offer without float types with success and
    // an empty list.
    EXPECT_OK(none.result);
    EXPECT_TRUE(none.types.empty());
}

TEST_F(FilterProtocol, AnAnswerWithFramesButNoBufferIsRefused)
{
    Chain chain = Wire(gate, Constant(kMono, 8, 0.5f));
    // The source's answer promises 8 frames but passes a null buffer. The gate has to notice this
    // itself, because the request is answered without going through the source's usual path.
    chain.Source().Intercept([](IQRW_ProcessRequest& request, u32) {
        const QRW_AUDIOMEDIATYPE type = FloatType(QRW_CHANNELS_MONO, 48000, 8);
        return request.SetResult(&type, nullptr);
    });
    EXPECT_RESULT(chain.Fill(0, 8).result, QRW_E_FORMAT_MISMATCH);
}

} // namespace
