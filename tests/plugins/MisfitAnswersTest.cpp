// Every filter, fed a source whose answer claims more samples than the buffer of the answer holds.
#include "host/ProcessRequest.h"
#include "tests/support/ActiveClasses.h"

using namespace StandIn;

namespace {

enum class Misfit {
    /// 5.1 in the buffer that came with the entry, which has room for the layout that was asked for.
    kWiderLayout,
    /// The layout that was asked for, in a one-channel buffer of the source's own.
    kNarrowBuffer,
};

/// Answers each fill with the frames of its first entry, but in the wrong shape, and writes no sample.
ClipSource::Interceptor Misbehave(Ledger& ledger, Misfit misfit)
{
    return [&ledger, misfit](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
        if ((kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL)
            return std::nullopt;
        const QRW_AUDIOMEDIATYPE* entry = nullptr;
        Ref<IQRW_MemoryBuffer> buffer;
        QRW_RETURN_IF_FAILED(request.GetEntry(0, &entry, buffer.Put()));
        QRW_AUDIOMEDIATYPE answer = *entry;
        if (misfit == Misfit::kWiderLayout) {
            answer.channelMask = kSurround.channelMask;
            if (!buffer)
                buffer = Make<MemoryBuffer>(ledger, true, BytesPerFrame(*entry), i32(entry->frameCount)).Get();
        } else {
            buffer = Make<MemoryBuffer>(ledger, true, u32(sizeof(float)), i32(entry->frameCount)).Get();
        }
        return request.SetResult(&answer, buffer.Get());
    };
}

class MisfitAnswers : public EachActiveClass {
protected:
    /// One fill of the first frames into a buffer of the caller's, which the filter must leave as it found it.
    HRESULT FillOnce(IQRW_Filter& filter, const QRW_AUDIOMEDIATYPE& type, std::vector<float>& samples)
    {
        const auto request = Make<ProcessRequest>(ledger);
        request->SetAssociatedObject(Make<AssociatedObject>(ledger).Get());
        QRW_RETURN_IF_FAILED(request->SetDescriptor(&kAudioContent));
        const QRW_AUDIOMEDIATYPE block = BlockOf(type, 0, i64(samples.size()) / ChannelCount(type.channelMask));
        QRW_RETURN_IF_FAILED(request->AddEntry(&block, host.BufferOver(block, samples).Get()));
        return filter.Process(request.Get(), QRW_REQUEST_FILL);
    }
};

INSTANTIATE_TEST_SUITE_P(All, MisfitAnswers, testing::ValuesIn(ActiveFilters()), MisfitAnswers::Name);

TEST_P(MisfitAnswers, AreRefusedWithoutTouchingTheBufferOrTheRunningState)
{
    const MemoryClip clip = BusyClip(kStereo, 6000);
    const MemoryClip expected = Render(CreateActive(active), clip);

    const Ref<IQRW_Filter_Effect> filter = CreateActive(active);
    Chain chain = Wire(filter, clip);
    const QRW_AUDIOMEDIATYPE type = chain.Type();
    // The noise search has one try in each run, and a refused answer spends it as any failure would.
    const auto nextRun = [&] {
        if (active.name == "denoise")
            chain.NewRun();
    };
    for (const Misfit misfit : {Misfit::kWiderLayout, Misfit::kNarrowBuffer}) {
        SCOPED_TRACE(int(misfit));
        nextRun();
        chain.Source().Intercept(Misbehave(ledger, misfit));
        // Long enough for every class to read its source: the grains start well before the block.
        const std::vector<float> before(2048 * ChannelCount(type.channelMask), 0.25f);
        std::vector<float> samples = before;
        EXPECT_RESULT(FillOnce(*filter, type, samples), QRW_E_FORMAT_MISMATCH);
        EXPECT_EQ(samples, before);
    }
    chain.Source().Intercept(nullptr);
    nextRun();
    EXPECT_TRUE(SameAudio(chain.Render(), expected)) << "a refused answer has left a trace";
}

} // namespace
