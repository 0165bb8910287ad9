/*
 * Lowers the volume along a curve over the last frames of a content. Since the end has to be known
 * before any block can be faded, PrepareContent asks the source for its duration once and keeps it
 * with the content. RenderBlock converts that duration to frames at the block's own rate, counts
 * back to where the fade starts and scales what lies behind that point in place.
 */
#include "qrw/classes/FadeOut.h"

#include "base/ExtendedPrecision.h"
#include "dsp/FadeCurve.h"
#include "plugins/Classes.h"
#include "plugins/common/FadeFilter.h"
#include "plugins/common/Gain.h"

using namespace QRWApiLib;
using Corvane::Base::InExtendedPrecision;

namespace {

constexpr FadeSettings kSettings(SETTING_FadeOut_FadeLength, kContentChanged, SETTING_FadeOut_CurveExponent);

struct CQRW_Filter_Effect_AudioFadeOut_ContentData : CQRWCPP_SampleContentDataItem {
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    // Forgets the duration, so that the next PrepareContent asks the source again.
    void Reset() override { seconds.reset(); }

    /// The longest duration among the source's types, once it has been asked.
    std::optional<double> seconds;
    RequestPtr pullRequest;
};

using Content = CQRW_Filter_Effect_AudioFadeOut_ContentData;

// Types are compared in seconds, not frames, because they may differ in sample rate: 96000 frames
// at 48000 Hz are shorter than 88200 at 22050 Hz.
HRESULT DetermineDuration(Content& content, IQRW_Filter& source)
{
    RequestPtr types;
    QRW_RETURN_IF_FAILED(ListSourceMediaTypes(source, content.Key(), &types));
    double longest = 0.0;
    QRW_RETURN_IF_FAILED(ForEachMediaType(*types, [&](const QRW_AUDIOMEDIATYPE& type) {
        const auto seconds = [&] { return double(static_cast<long double>(type.frameCount) / type.sampleRate); };
        // A type without a positive rate has no duration and would bring a division by zero.
        if (type.sampleRate > 0)
            longest = std::max(longest, InExtendedPrecision(seconds));
        return S_OK;
    }));
    // Stored only once the whole list has been read, so a failure leaves the duration unknown and
    // the next call tries again. A result of 0 counts as known.
    content.seconds = longest;
    return S_OK;
}

class CQRW_Filter_Effect_AudioFadeOut
    : public CQRW_FadeFilterT<CQRW_ContentFilterT<IQRW_Filter_Effect_AudioFadeOut, Content>> {
public:
    static constexpr ClassDescription kClass{CLSID_FadeOut, CLASSTYPE_AudioFilter, kStringFadeOut};

    CQRW_Filter_Effect_AudioFadeOut() : CQRW_FadeFilterT(kClass, SETTING_FadeOut_Enabled, kSettings) {}

private:
    HRESULT PrepareContent(const FilterCall& call, Content& content) override
    {
        return content.seconds ? S_OK : DetermineDuration(content, call.source);
    }

    HRESULT NegotiateMediaTypes(const FilterCall& call, Content&) override { return OfferFloatTypes(call); }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        AudioBlock block;
        QRW_RETURN_IF_FAILED(PullInPlace(call, content.pullRequest, {}, &block));
        const i64 fadeFrames = FadeFrames(block.type.sampleRate);
        // Relies on PrepareContent having succeeded, as the duration is dereferenced without a
        // check.
        const i64 contentFrames = InExtendedPrecision(
            [&] { return i64(static_cast<long double>(*content.seconds) * block.type.sampleRate); });
        // Negative when the fade is longer than the content. With 48000 frames of content and a
        // fade of 96000 it is -48000, so frame 0 already starts at 0.5.
        const i64 fadeStart = contentFrames - fadeFrames;
        const i64 start = block.type.startFrame;
        if (fadeFrames <= 0 || start + block.type.frameCount < fadeStart)
            return S_OK;

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        const u32 channels = CountChannels(block.type.channelMask);
        // The block may begin before the fade; the frames up to fadeStart keep their volume.
        const i64 first = std::max(start, fadeStart);
        const std::span<float> faded = lock.Samples(block.type).subspan(std::size_t(first - start) * channels);
        // Progress falls from 1 at fadeStart to 0 at the end. In a fade of 96000 frames that
        // starts at 384000, frame 432000 gives 0.5.
        ScaleFrames(faded, faded, channels, [&, length = float(fadeFrames), exponent = Exponent()](i64 frame) {
            return FadeCurve(float(std::clamp(1.0 - double(first + frame - fadeStart) / length, 0.0, 1.0)), exponent);
        });
        return S_OK;
    }
};

} // namespace

const ClassEntry kFadeOutClass = MakeClassEntry<CQRW_Filter_Effect_AudioFadeOut>();
