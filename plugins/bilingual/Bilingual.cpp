#include "qrw/classes/Bilingual.h"

#include "framework/process/Filter.h"
#include "framework/process/ScratchPool.h"
#include "plugins/Classes.h"

using namespace QRWApiLib;

namespace {

constexpr IntegerSetting kMode{.id = SETTING_Bilingual_Mode,
                               .initial = QRW_BILINGUAL_MODE_OFF,
                               .range = {QRW_BILINGUAL_MODE_OFF, QRW_BILINGUAL_MODE_MIX},
                               .rangeUse = RangeUse::kDescribeOnly,
                               .change = kStructureChanged};

/// A mode with no meaning of its own takes the left channel.
void StereoToMono(std::span<const float> stereo, std::span<float> mono, i32 mode)
{
    if (mode == QRW_BILINGUAL_MODE_MIX) {
        for (std::size_t frame = 0; frame < mono.size(); ++frame)
            mono[frame] = float((double(stereo[2 * frame]) + stereo[2 * frame + 1]) * 0.5);
        return;
    }
    const std::size_t channel = mode == QRW_BILINGUAL_MODE_RIGHT ? 1 : 0;
    for (std::size_t frame = 0; frame < mono.size(); ++frame)
        mono[frame] = stereo[2 * frame + channel];
}

void FixLayout(QRW_AUDIOMEDIATYPE& type, u32 channelMask)
{
    type.flags |= QRW_MEDIAFLAG_LAYOUT_FIXED;
    type.channelMask = channelMask;
}

/// A type can be offered as mono if the source has it in stereo, or is free to make it so.
bool OfferAsMono(QRW_AUDIOMEDIATYPE& type)
{
    if ((type.flags & QRW_MEDIAFLAG_LAYOUT_FIXED) && type.channelMask != QRW_CHANNELS_STEREO)
        return false;
    FixLayout(type, QRW_CHANNELS_MONO);
    return true;
}

/// The entries that are asked for in stereo, and the only ones that an answer may come back to.
constexpr EntryRule kMonoEntry{.channelMask = QRW_CHANNELS_MONO};

/// Asks for each usable mono entry in stereo, marked with its index so that the answer finds its way back.
HRESULT AddStereoEntries(IQRW_ProcessRequest& request, IQRW_ProcessRequest& fillRequest)
{
    for (i32 i = 0; i < request.GetEntryCount(); ++i) {
        AudioBlock entry;
        QRW_RETURN_IF_FAILED(ReadEntry(request, i, &entry));
        if (!kMonoEntry.Accepts(entry))
            continue;
        QRW_AUDIOMEDIATYPE* stereo = nullptr;
        QRW_RETURN_IF_FAILED(Made(fillRequest.AddEntryEx(&entry.type, nullptr, &stereo), stereo));
        FixLayout(*stereo, QRW_CHANNELS_STEREO);
        stereo->requesterWords[0] = u32(i);
        QRW_RETURN_IF_FAILED(ApplyFromSources(&request, entry.buffer.Get(), &stereo->range, &QRW_RANGE_ALL));
    }
    return fillRequest.GetEntryCount() == 0 ? QRW_E_FORMAT_MISMATCH : S_OK;
}

/// The block that answers the request: the frames of `input`, in the layout and, if it has one, the buffer of the entry
/// that they were read for. Mono that needs no copy stays in the source's buffer.
HRESULT MakeOutput(IQRW_ProcessRequest& request, const AudioBlock& input, AudioBlock* output)
{
    AudioBlock entry;
    QRW_RETURN_IF_FAILED(ReadEntry(request, i32(input.type.requesterWords[0]), &entry));
    // The index is the source's word, and may name an entry that was never asked for, nor judged against its buffer.
    if (!kMonoEntry.Accepts(entry))
        return QRW_E_FORMAT_MISMATCH;
    *output = {input.type, entry.buffer};
    std::ranges::copy(entry.type.requesterWords, output->type.requesterWords);
    output->type.channelMask = entry.type.channelMask;
    if (input.type.frameCount == 0)
        return S_OK;

    const u32 layout = input.type.channelMask;
    const bool convertible =
        entry.type.channelMask == QRW_CHANNELS_MONO && (layout == QRW_CHANNELS_STEREO || layout == QRW_CHANNELS_MONO);
    if (!convertible || input.type.frameCount > entry.type.frameCount)
        return QRW_E_FORMAT_MISMATCH;
    if (!output->buffer && layout == QRW_CHANNELS_MONO)
        output->buffer = input.buffer;
    return output->buffer ? S_OK : CreateBufferFor(request, output->type, output->buffer.Put());
}

struct CQRW_Filter_Effect_AudioBilingualMonoConverter_AudioContentData : CQRWCPP_SampleContentDataItem {
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    void Reset() override { probed = false; }

    bool probed = false;
    RequestPtr fillRequest;
};

using Content = CQRW_Filter_Effect_AudioBilingualMonoConverter_AudioContentData;

class CQRW_Filter_Effect_AudioBilingualMonoConverter
    : public CQRW_ContentFilterT<IQRW_Filter_Effect_AudioBilingualMonoConverter, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_Bilingual, CLASSTYPE_AudioFilter, kStringBilingualMono};

    CQRW_Filter_Effect_AudioBilingualMonoConverter() : CQRW_ContentFilterT(kClass, SETTING_Bilingual_Enabled) {}

    HRESULT QRW_CALL GetMode(i32* value) override { return ReadSetting(m_mode, value); }
    HRESULT QRW_CALL SetMode(i32 value) override { return ChangeSetting(kMode, m_mode, value); }

private:
    HRESULT DeclareSettings() override { return Declare(kMode, &Interface::GetMode, &Interface::SetMode); }

    bool IsNeutral() const override { return m_mode == QRW_BILINGUAL_MODE_OFF; }

    // The answer is not needed, but the source has then negotiated the content before it is asked to fill.
    HRESULT PrepareContent(const FilterCall& call, Content& content) override
    {
        RequestPtr types;
        if (!content.probed)
            QRW_RETURN_IF_FAILED(ListSourceMediaTypes(call.source, call.key, &types));
        content.probed = true;
        return S_OK;
    }

    HRESULT NegotiateMediaTypes(const FilterCall& call, Content&) override
    {
        auto request = m_negotiationRequests.Borrow();
        return KeepFloatMediaTypes(call, *request, OfferAsMono);
    }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        QRW_RETURN_IF_FAILED(EnsureRequest(content.fillRequest));
        const ScopedInterfaceHolder holder(content.fillRequest);
        QRW_RETURN_IF_FAILED(content.fillRequest->InitializeFrom(&call.request, 0));
        QRW_RETURN_IF_FAILED(AddStereoEntries(call.request, *content.fillRequest));
        QRW_RETURN_IF_FAILED(call.source.Process(content.fillRequest.Get(), call.kind));

        AudioBlock input, output;
        QRW_RETURN_IF_FAILED(ReadResult(*content.fillRequest, &input));
        QRW_RETURN_IF_FAILED(MakeOutput(call.request, input, &output));
        QRW_RETURN_IF_FAILED(call.request.SetResult(&output.type, output.buffer.Get()));
        if (input.type.frameCount == 0 || output.buffer.Get() == input.buffer.Get())
            return S_OK;
        return ConvertChannels(input, output);
    }

    HRESULT ConvertChannels(const AudioBlock& input, const AudioBlock& output) const
    {
        const CQRWCPP_MemoryBufferLockInvalidateAndModify out(output.buffer);
        QRW_RETURN_IF_FAILED(out.Result());
        const CQRWCPP_MemoryBufferReadOnly in(input.buffer);
        QRW_RETURN_IF_FAILED(in.Result());
        if (input.type.channelMask == QRW_CHANNELS_STEREO)
            StereoToMono(in.Samples(input.type), out.Samples(output.type), m_mode);
        else
            std::ranges::copy(in.Samples(input.type), out.Samples(output.type).begin());
        return S_OK;
    }

    HRESULT ReleaseProcessResources() override
    {
        m_negotiationRequests.Clear();
        return CQRW_ContentFilterT::ReleaseProcessResources();
    }

    i32 m_mode = kMode.initial;
    CQRWCPP_ScratchPoolT<RequestPtr> m_negotiationRequests;
};

} // namespace

const ClassEntry kBilingualClass = MakeClassEntry<CQRW_Filter_Effect_AudioBilingualMonoConverter>();
