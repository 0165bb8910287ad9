// The class tests trust these objects to serve the right frames and to notice a module's misdeeds.
#include "tests/support/ModuleTest.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace StandIn;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Three frames of 8 bytes are six floats, two to a frame. The view covers frame 1, so invalidating
// it may turn floats 2 and 3 to NaN and must leave the rest at 1.
TEST(StrictBuffer, PoisonsOnlyTheFramesOfAnInvalidatedView)
{
    Ledger ledger;
    const auto buffer = Make<MemoryBuffer>(ledger, true, 8u, 3);
    EXPECT_THAT(std::vector(buffer->Floats().begin(), buffer->Floats().end()), testing::Each(testing::IsNan()));
    std::ranges::fill(buffer->Floats(), 1.0f);

    Ref<IQRW_MemoryBuffer> view;
    ASSERT_OK(buffer->CreateSubBuffer(1, 0, 1, 1, view.Put()));
    ASSERT_OK(view->Invalidate());
    EXPECT_THAT(std::vector(buffer->Floats().begin(), buffer->Floats().end()),
                ElementsAre(1.0f, 1.0f, testing::IsNan(), testing::IsNan(), 1.0f, 1.0f));
}

TEST(StrictBuffer, ComplainsOfEachMisuse)
{
    Ledger ledger;
    auto buffer = Make<MemoryBuffer>(ledger, true, 4u, 10);
    Ref<IQRW_MemoryBuffer> view;
    buffer->GetPointer();
    EXPECT_RESULT(buffer->Unlock(), E_UNEXPECTED);
    // Frames 5 to 10 are asked of a buffer whose last frame is 9.
    EXPECT_RESULT(buffer->CreateSubBuffer(5, 0, 6, 1, view.Put()), E_INVALIDARG);
    EXPECT_OK(buffer->Lock(QRW_LOCK_MODIFY));
    EXPECT_OK(buffer->Lock(QRW_LOCK_READ));
    EXPECT_OK(buffer->Unlock());
    // Locks are counted: after two locks and one unlock the buffer is still locked, so this call
    // adds no complaint, while giving the buffer up next does.
    buffer->GetPointer();
    buffer.Reset();
    EXPECT_THAT(ledger.Complaints(), ElementsAre(HasSubstr("without a lock"), HasSubstr("not locked"),
                                                 HasSubstr("outside"), HasSubstr("while it was locked")));
}

TEST(Request, KeepsItsRecordsInPlaceAndTakesThemBack)
{
    Ledger ledger;
    const auto request = Make<ProcessRequest>(ledger);
    const QRW_AUDIOMEDIATYPE type = FloatType(QRW_CHANNELS_STEREO, 44100, 7);
    QRW_AUDIOMEDIATYPE* first = nullptr;
    ASSERT_OK(request->AddEntryEx(&type, nullptr, &first));
    // Many additions make the list grow, and the pointer to the first record has to stay valid
    // throughout. Each entry takes a copy of the type, so the later change to 8000 shows in entry
    // 0 and not in entry 100.
    for (int i = 0; i < 100; ++i)
        ASSERT_OK(request->AddEntry(first, nullptr));
    first->sampleRate = 8000;

    const QRW_AUDIOMEDIATYPE* stored = nullptr;
    ASSERT_OK(request->GetEntryType(0, &stored));
    EXPECT_EQ(stored->sampleRate, 8000);
    ASSERT_OK(request->GetEntryType(100, &stored));
    EXPECT_EQ(stored->sampleRate, 44100);
    EXPECT_RESULT(request->GetResultType(&stored), E_UNEXPECTED);
}

using Streaming = ModuleTest;

TEST_F(Streaming, SourceAnswersItsOwnEntryShortAtTheEndAndEmptyPastIt)
{
    Chain chain = Wire({}, Ramp(kStereo, 5));
    QRW_AUDIOMEDIATYPE mono = FloatType(QRW_CHANNELS_MONO, 48000, 4), stereo = BlockOf(chain.Type(), 3, 4);
    stereo.requesterWords[0] = 1;

    // The mono entry does not fit the stereo source, so the second one is answered, and its
    // requester word comes back to tell which. Four frames are asked from frame 3 of 5, which
    // leaves two frames, or samples 6 to 9.
    const Answer answer = chain.Fill({mono, stereo});
    EXPECT_THAT(answer.audio.samples, ElementsAre(6, 7, 8, 9));
    EXPECT_EQ(answer.type.requesterWords[0], 1u);
    EXPECT_RESULT(chain.Fill({mono}).result, QRW_E_FORMAT_MISMATCH);

    const Answer past = chain.Fill(9, 4);
    EXPECT_OK(past.result);
    EXPECT_EQ(past.audio.Frames(), 0);
}

// Pieces of 7 frames never fill a block of 16 in one answer, so the reader has to ask again for
// the rest. A count of exactly 100 shows that no frame was fetched twice; it is checked before the
// extra Read, which goes 5 frames past the end and gets silence there.
TEST_F(Streaming, ReaderGetsEveryFrameOnceHoweverShortTheAnswers)
{
    const MemoryClip clip = Ramp(kSurround, 100);
    for (const bool entryBuffer : {true, false}) {
        Chain chain = Wire({}, clip);
        chain.entryBuffer = entryBuffer;
        chain.Source().AnswerInPiecesOf(7);
        EXPECT_TRUE(SameAudio(chain.Render(16), clip));
        EXPECT_EQ(chain.Source().Count().framesRead, 100);
        EXPECT_TRUE(SameAudio(chain.Read(90, 15), Join(Slice(clip, 90, 10), Constant(kSurround, 5, 0.0f))));
    }
}

// The source offers 6 frames and has 3, so the render keeps the announced length and reports the
// other 3 as missing.
TEST_F(Streaming, ReaderMakesUpAnAnnouncedLengthWithSilence)
{
    Chain chain = Wire({}, Constant(kMono, 3, 1.0f));
    chain.Source().Offer({FloatType(QRW_CHANNELS_MONO, 48000, 6)});
    EXPECT_THAT(chain.Render(2).samples, ElementsAre(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(chain.missingFrames, 3);
}

TEST_F(Streaming, EveryCallOfARenderCanBeMadeToFail)
{
    Chain chain = Wire({}, Noise(kStereo, 10));
    long call = 0;
    HRESULT result = S_OK;
    // Fails the first call, then the second and so on, with a fresh render each time. The loop
    // ends when the number lies beyond the last call of a render: nothing is failed then and the
    // render succeeds.
    do {
        ledger.FailCall(++call);
        result = chain.TryRender(nullptr, 4);
        EXPECT_RESULT(result, ledger.FailedCall().empty() ? S_OK : Ledger::kInjectedFailure);
    } while (FAILED(result));
    ledger.FailCall(0);
    // Guards against a loop that ends at once and proves nothing: at least ten different calls
    // must have been failed.
    EXPECT_GT(call, 10);
}

TEST_F(Streaming, SourceTellsEachListenerOnce)
{
    Chain chain = Wire({}, MemoryClip());
    const auto listener = Listen(chain.Source());
    // Adds the listener that Listen returned once more; a single announcement must still reach it
    // as one change.
    ASSERT_OK(chain.Source().AddNotify(listener.Get()));
    ASSERT_OK(chain.Source().Announce(QRW_CHANGE_CONTENT));
    EXPECT_THAT(listener->TakeChanges(), ElementsAre(QRW_CHANGE_CONTENT));
}

} // namespace
