/*
 * Raises the volume along a curve over the first frames of a content. Each block is pulled from
 * the source and scaled in its own buffer, with a gain worked out from the block's start frame
 * alone. Nothing is carried from one block to the next, so blocks can be rendered in any order.
 */
#include "qrw/classes/FadeIn.h"

#include "dsp/FadeCurve.h"
#include "plugins/Classes.h"
#include "plugins/common/FadeFilter.h"
#include "plugins/common/Gain.h"

using namespace QRWApiLib;

namespace {

constexpr FadeSettings kSettings(SETTING_FadeIn_FadeLength, kStructureChanged, SETTING_FadeIn_CurveExponent);

/// A block's position is all that it needs, so it is the one filter with no content data.
class CQRW_Filter_Effect_AudioFadeIn : public CQRW_FadeFilterT<CQRW_FilterT<IQRW_Filter_Effect_AudioFadeIn>> {
public:
    static constexpr ClassDescription kClass{CLSID_FadeIn, CLASSTYPE_AudioFilter, kStringFadeIn};

    CQRW_Filter_Effect_AudioFadeIn() : CQRW_FadeFilterT(kClass, SETTING_FadeIn_Enabled, kSettings) {}

private:
    HRESULT ProcessRequest(const FilterCall& call) override
    {
        return call.Dispatch([&] { return RenderBlock(call); }, [&] { return OfferFloatTypes(call); });
    }

    HRESULT RenderBlock(const FilterCall& call)
    {
        AudioBlock block;
        auto pullRequest = m_pullRequests.Borrow();
        QRW_RETURN_IF_FAILED(PullInPlace(call, *pullRequest, {}, &block));
        const i64 fadeFrames = FadeFrames(block.type.sampleRate);
        const i64 start = block.type.startFrame;
        // Blocks past the fade go out as they were pulled. A fade of no frames also ends here for
        // any start from 0 on, before the division by its length.
        if (start >= fadeFrames)
            return S_OK;

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        const u32 channels = CountChannels(block.type.channelMask);
        // Only the part inside the fade is scaled: with 1000 fade frames, a block of 512 that
        // starts at 800 has its first 200 frames changed.
        const i64 frames = std::min(i64{block.type.frameCount}, fadeFrames - start);
        const std::span<float> faded = lock.Samples(block.type).first(std::size_t(frames) * channels);
        // Progress is the frame's position in the content over the fade's length, so frame 12000
        // of a 48000-frame fade hands 0.25 to the curve.
        ScaleFrames(faded, faded, channels, [&, length = float(fadeFrames), exponent = Exponent()](i64 frame) {
            return FadeCurve(float(std::clamp(double(start + frame) / length, 0.0, 1.0)), exponent);
        });
        return S_OK;
    }

    HRESULT ReleaseProcessResources() override
    {
        m_pullRequests.Clear();
        return CQRW_FadeFilterT::ReleaseProcessResources();
    }

    CQRWCPP_ScratchPoolT<RequestPtr> m_pullRequests;
};

} // namespace

const ClassEntry kFadeInClass = MakeClassEntry<CQRW_Filter_Effect_AudioFadeIn>();
