/*
 * Takes a steady tone out of the beginning of a content with a cascade of notch filters, then
 * fades back to the untouched sound. RenderBlock decides for a block whether to pass it through,
 * continue the running cascade or start a new one. FillBlock then reads the source ahead by the
 * cascade's delay, filters the frames in a borrowed buffer and copies the part that was asked for
 * into the output. The running state belongs to the content's item, and a change of setting clears
 * the items, so that the next block starts afresh with the new values.
 */
#include "qrw/classes/TimeTone.h"

#include "framework/object/ModuleGlobals.h"
#include "framework/process/Filter.h"
#include "framework/process/ScratchPool.h"
#include "plugins/Classes.h"
#include "plugins/common/TimeToneSettings.h"
#include "plugins/time-tone/NotchCascade.h"

#include <limits>
#include <utility>

using namespace QRWApiLib;

namespace {

// Only the stage count announces a structure change: it alone decides in IsNeutral whether the
// filter does anything. The other settings announce changed content.
constexpr IntegerSetting kStageCount = TimeToneSettings::StageCount(SETTING_TimeTone_StageCount, kStructureChanged);
constexpr IntegerSetting kDuration = TimeToneSettings::Duration(SETTING_TimeTone_Duration, kContentChanged);
constexpr IntegerSetting kCrossfade =
    TimeToneSettings::CrossfadeLength(SETTING_TimeTone_CrossfadeLength, kContentChanged);
constexpr IntegerSetting kFrequency = TimeToneSettings::Frequency(SETTING_TimeTone_Frequency, kContentChanged);
constexpr DoubleSetting kQ{
    .id = SETTING_TimeTone_Q, .initial = 10.0, .change = kContentChanged, .keptBySetDefaults = true};

// What the filter remembers about one content between blocks: the negotiated format, the running
// cascade and where it stands, and the precision found for the current settings.
struct CQRW_Filter_Effect_ReduceTimeTone_AudioContentData : CQRWCPP_SampleContentDataItem {
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    // Leaves nextFrame and the precision in place. An old nextFrame does no harm, since
    // IsContinuedBy asks for a cascade first and RenderBlock empties it before making a new one.
    // The precision depends only on settings and rate.
    void Invalidate() override
    {
        format.reset();
        cascade.reset();
    }

    /// Worked out once for each rate, as it takes a search. A change of setting drops the item.
    NotchPrecision PrecisionAt(const NotchCascade::Settings& settings, i32 sampleRate)
    {
        // Only the rate is compared, not the settings, so this relies on the item being dropped
        // when a setting changes. One rate is remembered; going back to an earlier one searches
        // again.
        if (!precision || precision->first != sampleRate)
            precision.emplace(sampleRate, settings.PrecisionAt(sampleRate));
        return precision->second;
    }

    // The sections and the delayed input carry over from block to block, so only the directly
    // following block may go on with them. After a block of 512 frames at 1000, that is a block at
    // 1512 with the same channel count and rate. An empty nextFrame equals no frame number and so
    // never continues.
    bool IsContinuedBy(const QRW_AUDIOMEDIATYPE& block) const
    {
        return cascade && cascade->Serves(CountChannels(block.channelMask), block.sampleRate) &&
               nextFrame == i64{block.startFrame};
    }

    NegotiatedFormat format;
    RequestPtr fillRequest;
    std::optional<NotchCascade> cascade;
    std::optional<i64> nextFrame;                            // Empty until the cascade has delivered a block.
    std::optional<std::pair<i32, NotchPrecision>> precision; // With the rate it holds for.
};

using Content = CQRW_Filter_Effect_ReduceTimeTone_AudioContentData;

class CQRW_Filter_Effect_ReduceTimeTone : public CQRW_ContentFilterT<IQRW_Filter_Effect_ReduceTimeTone, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_TimeTone, CLASSTYPE_AudioFilter, kStringReduceTimeTone};

    CQRW_Filter_Effect_ReduceTimeTone() : CQRW_ContentFilterT(kClass, SETTING_TimeTone_Enabled) {}

    HRESULT QRW_CALL GetStageCount(i32* value) override { return ReadSetting(m_stageCount, value); }
    HRESULT QRW_CALL SetStageCount(i32 value) override { return Change(kStageCount, m_stageCount, value); }
    HRESULT QRW_CALL GetDuration(i32* value) override { return ReadSetting(m_duration, value); }
    HRESULT QRW_CALL SetDuration(i32 value) override { return Change(kDuration, m_duration, value); }
    HRESULT QRW_CALL GetCrossfadeLength(i32* value) override { return ReadSetting(m_crossfade, value); }
    HRESULT QRW_CALL SetCrossfadeLength(i32 value) override { return Change(kCrossfade, m_crossfade, value); }
    HRESULT QRW_CALL GetFrequency(i32* value) override { return ReadSetting(m_frequency, value); }
    HRESULT QRW_CALL SetFrequency(i32 value) override { return Change(kFrequency, m_frequency, value); }
    HRESULT QRW_CALL GetQ(double* value) override { return ReadSetting(m_q, value); }

    HRESULT QRW_CALL SetQ(double value) override
    {
        // The order matters: the range is tested first, because converting a double beyond the
        // float range is undefined. A NaN fails the first comparison. The second also refuses
        // zero, negative values and those so small that they become 0 as a float, such as 1e-50.
        if (!(std::abs(value) <= std::numeric_limits<float>::max() && float(value) > 0.0f))
            return E_INVALIDARG;
        // Narrowed only after the comparison, so a value that no float holds always counts as a change.
        return ChangeSetting(kQ, m_q, value, [this] {
            m_q = float(m_q);
            // A cascade keeps a copy of the settings that it was built with, and the stored
            // precision belongs to them too. Both must go.
            Contents().Clear();
        });
    }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kStageCount, &Interface::GetStageCount, &Interface::SetStageCount));
        QRW_RETURN_IF_FAILED(Declare(kDuration, &Interface::GetDuration, &Interface::SetDuration));
        QRW_RETURN_IF_FAILED(Declare(kCrossfade, &Interface::GetCrossfadeLength, &Interface::SetCrossfadeLength));
        QRW_RETURN_IF_FAILED(Declare(kFrequency, &Interface::GetFrequency, &Interface::SetFrequency));
        return Declare(kQ, &Interface::GetQ, &Interface::SetQ);
    }

    HRESULT Change(const IntegerSetting& setting, i32& field, i32 value)
    {
        // Without this a running cascade would go on with the old settings, as it copied them when
        // it was made.
        return ChangeSetting(setting, field, value, [this] { Contents().Clear(); });
    }

    // A duration of 0 is not neutral, because the crossfade may still have a length and begin at
    // the first frame.
    bool IsNeutral() const override { return m_stageCount == 0; }

    // The agreed format is kept in the item, where RenderBlock takes its entry rule from it and
    // ReadIntoKeptBuffer the length of the content.
    HRESULT NegotiateMediaTypes(const FilterCall& call, Content& content) override
    {
        return NegotiateFloatMediaType(call.source, call.request, call.kind, content.format);
    }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, content.format));
        EntryRule rule = EntryRule::Like(*content.format);
        rule.needsFrames = true;
        AudioBlock entry;
        QRW_RETURN_IF_FAILED(FindEntry(call.request, rule, &entry));
        const NotchCascade::Settings settings{m_stageCount, m_duration, m_crossfade, m_frequency, float(m_q)};
        const NotchPrecision precision = content.PrecisionAt(settings, entry.type.sampleRate);
        // One case is a tone at half the rate or above: 4000 Hz in a stream of 8000 Hz passes
        // through unchanged.
        if (precision == NotchPrecision::None)
            return call.PassThrough();

        auto kept = m_kept.Borrow();
        // Once the crossfade is over the source is still read ahead by the delay, because a source that keeps a
        // running state takes a request that goes back for a seek, and starts again.
        if (!content.IsContinuedBy(entry.type)) {
            // Empty tells FillBlock to read a lead-in. If the block fails it stays empty, and the
            // next attempt builds a new cascade instead of continuing a half-started one.
            content.nextFrame.reset();
            // With a duration of 1000 ms and a crossfade of 200 ms at 48000 Hz, a start at frame
            // 57600 or later needs no cascade, as 1200 ms are over by then.
            if (!settings.Reaches(entry.type.startFrame, entry.type.sampleRate)) {
                content.cascade.reset();
                return call.PassThrough();
            }
            content.cascade.emplace(settings, precision, CountChannels(entry.type.channelMask),
                                    i32{entry.type.sampleRate});
            // Makes PrepareKeptBuffer create a buffer for the input of this first block, lead-in
            // included.
            kept->buffer.Reset();
        }
        return FillBlock(call, content, entry, *kept);
    }

    // Whatever can fail comes before the cascade moves on, so that a failed block can be asked for again.
    HRESULT FillBlock(const FilterCall& call, Content& content, AudioBlock& entry, AudioBlock& kept)
    {
        // The source is read ahead by the cascade's delay. A new cascade needs the frames before those too, and what
        // it makes of them is dropped.
        const i64 start = entry.type.startFrame;
        const i64 delay = content.cascade->DelayFrames();
        // Three stages give a delay of 6. A new cascade asked for 512 frames at 1000 reads 518
        // frames from 1000 on. The following block, at 1512, reads 512 frames from 1518 on,
        // because the cascade already holds the 6 before them.
        const i64 leadIn = content.nextFrame ? 0 : delay;
        QRW_AUDIOMEDIATYPE input = entry.type;
        input.startFrame += delay - leadIn;
        input.frameCount += leadIn;
        QRW_RETURN_IF_FAILED(PrepareKeptBuffer(call, input, kept));
        i64 framesRead = 0;
        QRW_RETURN_IF_FAILED(ReadIntoKeptBuffer(call, content, input, kept, &framesRead));
        // Taken only after the reading is done; KeepAnswer takes and drops a lock of its own on
        // the same buffer during it.
        const CQRWCPP_MemoryBufferModify inputLock(kept.buffer);
        QRW_RETURN_IF_FAILED(inputLock.Result());

        // The entry may come without a buffer; one is then created in the entry's own format.
        if (!entry.buffer)
            QRW_RETURN_IF_FAILED(CreateBufferFor(call.request, entry.type, entry.buffer.Put()));
        QRW_RETURN_IF_FAILED(call.request.SetResult(&entry.type, entry.buffer.Get()));
        const CQRWCPP_MemoryBufferLockInvalidateAndModify outputLock(entry.buffer);
        QRW_RETURN_IF_FAILED(outputLock.Result());

        const std::span<float> samples = inputLock.Samples(input);
        const std::span<float> output = outputLock.Samples(entry.type);
        // Past the content's end there is silence.
        std::ranges::fill(samples.subspan(std::size_t(framesRead) * CountChannels(input.channelMask)), 0.0f);
        content.cascade->ProcessBlock(std::as_writable_bytes(samples), input.format, GetBytesPerSample(input.format),
                                      start);
        // The output is shorter than the input by the lead-in. Taking the last frames, 512 out of
        // 518 in the example above, drops what a new cascade made of it.
        std::ranges::copy(samples.last(output.size()), output.begin());
        // Set last, so a block that failed before this point does not count as delivered.
        content.nextFrame = start + entry.type.frameCount;
        return S_OK;
    }

    // Reuses the borrowed buffer if its channels match and it has room enough. Its type then still
    // describes the input it was created for, so the later steps take their range from `input`,
    // not from `kept`.
    HRESULT PrepareKeptBuffer(const FilterCall& call, const QRW_AUDIOMEDIATYPE& input, AudioBlock& kept)
    {
        if (!kept.buffer || kept.type.channelMask != input.channelMask ||
            kept.buffer->GetFrameCapacity() < input.frameCount) {
            kept = {input};
            QRW_RETURN_IF_FAILED(CreateBufferFor(call.request, input, kept.buffer.Put()));
        }
        return kept.buffer->Invalidate();
    }

    /// Reads the frames of `input` piece by piece, as far as the content has them.
    HRESULT ReadIntoKeptBuffer(const FilterCall& call, Content& content, const QRW_AUDIOMEDIATYPE& input,
                               const AudioBlock& kept, i64* framesRead)
    {
        QRW_RETURN_IF_FAILED(EnsureRequest(content.fillRequest));
        const ScopedInterfaceHolder holder(content.fillRequest);
        IQRW_ProcessRequest& request = *content.fillRequest;
        QRW_RETURN_IF_FAILED(request.InitializeFrom(&call.request, 0));

        // Can be 0 or less near the end, as the reading runs ahead. With 10000 frames in the
        // content and an input from 10004 on it is -4: the loop does not run, framesRead is 0 and
        // the caller fills the whole input with silence.
        const i64 frames = std::min<i64>({input.frameCount, content.format->frameCount - input.startFrame});
        for (*framesRead = 0; *framesRead < frames;) {
            // Asks for all that is still missing. If the source answers 300 of 512 frames, the
            // next piece starts 300 further on and asks for 212.
            const QRW_AUDIOMEDIATYPE piece = MakeReadType(input, input.startFrame + *framesRead, frames - *framesRead);
            BufferPtr view;
            // The view begins at the first missing frame of the kept buffer, so a source that
            // writes into it puts its frames straight into place.
            QRW_RETURN_IF_FAILED(
                Made(GetAudioFormatService()->CreateMemoryBufferView(&input, kept.buffer.Get(), i32(*framesRead),
                                                                     i32(piece.frameCount), view.Put()),
                     view));
            QRW_RETURN_IF_FAILED(request.ClearEntries());
            QRW_RETURN_IF_FAILED(request.AddEntry(&piece, view.Get()));
            QRW_RETURN_IF_FAILED(call.source.Process(&request, call.kind));
            AudioBlock answer;
            QRW_RETURN_IF_FAILED(ReadResult(request, &answer));
            // Comes before the answer's frame count is used to move on.
            QRW_RETURN_IF_FAILED(CheckAnswer(piece, answer.type));
            // A source with nothing more to give ends the reading without an error. Asking again
            // could go on forever; the rest becomes silence.
            if (answer.type.frameCount == 0)
                break;
            // Frames that came in the view are already where they belong. Only another buffer has
            // to be copied.
            if (answer.buffer.Get() != view.Get())
                QRW_RETURN_IF_FAILED(KeepAnswer(answer, input, kept, *framesRead));
            *framesRead += answer.type.frameCount;
        }
        return S_OK;
    }

    /// The source has answered in another buffer than the view that it was given, perhaps in another view of ours.
    static HRESULT KeepAnswer(const AudioBlock& answer, const QRW_AUDIOMEDIATYPE& input, const AudioBlock& kept,
                              i64 firstFrame)
    {
        const CQRWCPP_MemoryBufferModify lock(kept.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        const std::span<float> room = lock.Samples(input);
        // Samples are interleaved, so the frame offset is multiplied by the channel count: frame
        // 300 in stereo starts at sample 600.
        return CopySamples(answer, room.subspan(std::size_t(firstFrame) * CountChannels(input.channelMask)));
    }

    HRESULT ReleaseProcessResources() override
    {
        // The pool belongs to the filter and not to a content's item, so it is emptied here before
        // the base releases its own resources.
        m_kept.Clear();
        return CQRW_ContentFilterT::ReleaseProcessResources();
    }

    i32 m_stageCount = kStageCount.initial;
    i32 m_duration = kDuration.initial;
    i32 m_crossfade = kCrossfade.initial;
    i32 m_frequency = kFrequency.initial;
    double m_q = kQ.initial;                 // Always a value that a float holds.
    CQRWCPP_ScratchPoolT<AudioBlock> m_kept; // Where the source's frames arrive, for every content in turn.
};

} // namespace

const ClassEntry kTimeToneClass = MakeClassEntry<CQRW_Filter_Effect_ReduceTimeTone>();
