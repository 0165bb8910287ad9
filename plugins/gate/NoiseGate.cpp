/*
 * Mutes channels that stay below a threshold for longer than a hold time. RenderBlock pulls a
 * block, turns the two settings into a sample level and a frame count, and lets ApplyGates work on
 * the buffer in place. The gates live in the content data and carry over from block to block, so
 * the result depends on blocks arriving in order; GatesFor notices a jump and starts again with
 * open gates.
 */
#include "qrw/classes/NoiseGate.h"

#include "framework/process/Filter.h"
#include "framework/process/ScratchPool.h"
#include "plugins/Classes.h"
#include "plugins/gate/Gate.h"

using namespace QRWApiLib;

namespace {

constexpr DoubleSetting kThreshold{
    .id = SETTING_NoiseGate_Threshold, .initial = 1.0, .range = {0.0, 100.0}, .change = kStructureChanged};
constexpr DoubleSetting kHoldTime{
    .id = SETTING_NoiseGate_HoldTime, .initial = 10.0, .range = {0.0, 10000.0}, .change = kContentChanged};

class CQRW_Filter_Effect_AudioNoiseGate_ContentData : public CQRWCPP_SampleContentDataItem {
public:
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    // No block has 0 channels noted as its predecessor's count, so the next call to GatesFor finds
    // a mismatch and opens the gates.
    void Reset() override { m_channels = 0; }

    /// The gates for the next block: as the last one left them if this continues it, else open.
    std::span<Gate> GatesFor(const QRW_AUDIOMEDIATYPE& block)
    {
        const u32 channels = CountChannels(block.channelMask);
        // After a block of 512 frames at 1000, only a block at 1512 with the same number of
        // channels continues. Any other would inherit quiet runs that were counted elsewhere.
        if (channels != m_channels || block.startFrame != m_nextFrame)
            m_gates.fill({});
        m_channels = channels;
        // Taken from the block that was pulled, not from the request, so a short block is
        // continued at its real end.
        m_nextFrame = block.startFrame + block.frameCount;
        return std::span(m_gates).first(channels);
    }

    RequestPtr fillRequest;

private:
    // Room for the largest channel count; GatesFor hands out just the gates in use.
    std::array<Gate, QRW_MAX_CHANNELS> m_gates;
    u32 m_channels = 0;
    i64 m_nextFrame = -1;
};

using Content = CQRW_Filter_Effect_AudioNoiseGate_ContentData;

class CQRW_Filter_Effect_AudioNoiseGate : public CQRW_ContentFilterT<IQRW_Filter_Effect_AudioNoiseGate, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_NoiseGate, CLASSTYPE_AudioFilter, kStringNoiseGate};

    CQRW_Filter_Effect_AudioNoiseGate() : CQRW_ContentFilterT(kClass, SETTING_NoiseGate_Enabled) {}

    HRESULT QRW_CALL GetThreshold(double* value) override { return ReadSetting(m_threshold, value); }
    HRESULT QRW_CALL SetThreshold(double value) override { return ChangeSetting(kThreshold, m_threshold, value); }
    HRESULT QRW_CALL GetHoldTime(double* value) override { return ReadSetting(m_holdTime, value); }
    HRESULT QRW_CALL SetHoldTime(double value) override { return ChangeSetting(kHoldTime, m_holdTime, value); }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kThreshold, &Interface::GetThreshold, &Interface::SetThreshold));
        return Declare(kHoldTime, &Interface::GetHoldTime, &Interface::SetHoldTime);
    }

    // No magnitude is below 0, so with this threshold no gate could ever close.
    bool IsNeutral() const override { return m_threshold == 0.0; }

    HRESULT NegotiateMediaTypes(const FilterCall& call, Content&) override
    {
        // Negotiation borrows a request from the filter's pool, while rendering uses the one kept
        // with the content.
        auto request = m_negotiationRequests.Borrow();
        return KeepFloatMediaTypes(call, *request);
    }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        AudioBlock block;
        QRW_RETURN_IF_FAILED(PullInPlace(call, content.fillRequest, {}, &block));
        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());

        // Both factors are single-precision constants, and saved projects gate on exactly the samples that they give.
        const float threshold = float(m_threshold * 0.01f);
        // The fraction is dropped: 10 ms at 48000 Hz give 480 frames, and the gate closes on the
        // 481st quiet one in a row.
        const i64 holdFrames = i64(block.type.sampleRate * (m_holdTime * 0.001f));
        // GatesFor moves the expected position on, so it is called only after the pull and the
        // lock have succeeded; a failed block leaves the gates untouched.
        ApplyGates(lock.Samples(block.type), content.GatesFor(block.type), threshold, holdFrames);
        return S_OK;
    }

    // The items stay, so that a run which goes on where the last one stopped finds the gates as they were.
    HRESULT ReleaseProcessResources() override
    {
        m_negotiationRequests.Clear();
        return S_OK;
    }

    double m_threshold = kThreshold.initial;
    double m_holdTime = kHoldTime.initial;
    CQRWCPP_ScratchPoolT<RequestPtr> m_negotiationRequests;
};

} // namespace

const ClassEntry kNoiseGateClass = MakeClassEntry<CQRW_Filter_Effect_AudioNoiseGate>();
