// Every filter that reads its source into memory of its own, fed a source that answers in another buffer than the one
// that came with the entry.
#include "tests/support/ActiveClasses.h"

#include <cstring>

using namespace StandIn;

namespace {

enum class Where {
    kOwnBuffer,
    /// With room for more frames than it holds.
    kLargerOwnBuffer,
    /// Over the first frames of the entry's buffer.
    kViewOfTheEntry,
    /// Over the last frames of the entry's buffer, so that the answer must move to where it belongs.
    kViewAtTheEnd,
};

/// Serves the clip by hand, in a buffer of `where`'s choosing.
ClipSource::Interceptor ServeIn(Ledger& ledger, const MemoryClip& clip, Where where)
{
    return [&ledger, &clip, where](IQRW_ProcessRequest& request, u32 kind) -> std::optional<HRESULT> {
        if ((kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL)
            return std::nullopt;
        const QRW_AUDIOMEDIATYPE* entry = nullptr;
        Ref<IQRW_MemoryBuffer> entryBuffer;
        QRW_RETURN_IF_FAILED(request.GetEntry(0, &entry, entryBuffer.Put()));
        const bool view = where == Where::kViewOfTheEntry || where == Where::kViewAtTheEnd;
        if (!SameStream(*entry, clip.Type()) || (view && !entryBuffer))
            return std::nullopt;
        // The record's 64-bit fields are not aligned for a reference.
        const i64 start = entry->startFrame, asked = entry->frameCount;
        QRW_AUDIOMEDIATYPE answer = *entry;
        answer.frameCount = std::clamp<i64>(clip.Frames() - start, 0, asked);
        const i32 frames = i32(answer.frameCount);
        Ref<MemoryBuffer> buffer;
        if (view) {
            const i64 first = where == Where::kViewAtTheEnd ? asked - frames : 0;
            Ref<IQRW_MemoryBuffer> made;
            QRW_RETURN_IF_FAILED(AsHostBuffer(entryBuffer.Get())->CreateView(first, frames, made.Put()));
            buffer = Ref<MemoryBuffer>::Adopt(AsHostBuffer(made.Detach()));
        } else {
            const i32 room = where == Where::kLargerOwnBuffer ? frames + 1000 : frames;
            buffer = Make<MemoryBuffer>(ledger, true, BytesPerFrame(*entry), room);
        }
        const std::size_t samples = std::size_t(frames) * ChannelCount(entry->channelMask);
        std::memcpy(buffer->Floats().data(), clip.samples.data() + start * ChannelCount(entry->channelMask),
                    samples * sizeof(float));
        return request.SetResult(&answer, buffer.Get());
    };
}

/// The others make the source's answer their own, wherever it lies.
std::vector<ActiveClass> ReadersIntoOwnMemory()
{
    const std::string_view names[] = {"bilingual",     "denoise",   "stretch-gauss", "stretch-overlap",
                                      "stretch-wsola", "time-tone", "pitch"};
    std::vector<ActiveClass> readers;
    for (const ActiveClass& active : ActiveFilters()) {
        if (std::ranges::find(names, active.name) != std::end(names))
            readers.push_back(active);
    }
    return readers;
}

class AnswersElsewhere : public EachActiveClass {};

INSTANTIATE_TEST_SUITE_P(All, AnswersElsewhere, testing::ValuesIn(ReadersIntoOwnMemory()), AnswersElsewhere::Name);

TEST_P(AnswersElsewhere, GiveTheSameAudioAsInTheEntrysBuffer)
{
    const MemoryClip clip = BusyClip(kStereo, 6000);
    const MemoryClip expected = Render(CreateActive(active), clip);
    for (const Where where :
         {Where::kOwnBuffer, Where::kLargerOwnBuffer, Where::kViewOfTheEntry, Where::kViewAtTheEnd}) {
        SCOPED_TRACE(int(where));
        Chain chain = Wire(CreateActive(active), clip);
        chain.Source().Intercept(ServeIn(ledger, clip, where));
        MemoryClip out;
        EXPECT_OK(chain.TryRender(&out));
        EXPECT_TRUE(SameAudio(out, expected));
        chain.Source().Intercept(nullptr);
    }
}

} // namespace
