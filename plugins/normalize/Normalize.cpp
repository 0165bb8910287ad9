/*
 * Scales float audio by one factor per block, taken either from a fixed percentage or, in peak
 * mode, from a target percentage divided by the measured peak. RenderBlock measures first if the
 * mode calls for it, then pulls the block in place and multiplies it. The peak is kept with the
 * content, where RenderBlock and Analyze share it, so a later call can skip the measurement.
 * Analyze turns that peak into the fixed gain setting.
 */
#include "qrw/classes/Normalize.h"

#include "framework/process/AnalyzingFilter.h"
#include "plugins/Classes.h"
#include "plugins/common/Gain.h"

using namespace QRWApiLib;

namespace {

// IsNeutral reads the mode and the gain, and both are announced as structure changes; the target
// peak, which it does not read, is a content change.
constexpr BooleanSetting kMode{
    .id = SETTING_Normalize_Mode, .initial = QRW_NORMALIZE_MODE_PEAK, .change = kStructureChanged};
constexpr DoubleSetting kTargetPeak{
    .id = SETTING_Normalize_TargetPeak, .initial = 95.0, .range = {0.0, 100.0}, .change = kContentChanged};
constexpr DoubleSetting kGain{
    .id = SETTING_Normalize_Gain, .initial = 100.0, .range = {0.0, 500.0}, .change = kStructureChanged};

constexpr AnalysisPlan kAnalysis{.statusId = kStringNormalizeStatus, .transferObject = false};

struct CQRW_Filter_Effect_AudioNormalize_AudioContentData : CQRWCPP_AnalyzedContentData {
    using CQRWCPP_AnalyzedContentData::CQRWCPP_AnalyzedContentData;

    RequestPtr pullRequest;
    float peak = 0.0f;
};

using Content = CQRW_Filter_Effect_AudioNormalize_AudioContentData;

class CQRW_Filter_Effect_AudioNormalize : public CQRW_AnalyzingFilterT<IQRW_Filter_Effect_AudioNormalize, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_Normalize, CLASSTYPE_AudioFilter, kStringNormalize};

    CQRW_Filter_Effect_AudioNormalize() : CQRW_AnalyzingFilterT(kClass, SETTING_Normalize_Enabled) {}

    HRESULT QRW_CALL GetMode(BOOL* value) override { return ReadSetting(m_mode, value); }
    HRESULT QRW_CALL SetMode(BOOL value) override { return ChangeSetting(kMode, m_mode, value); }
    HRESULT QRW_CALL GetTargetPeak(double* value) override { return ReadSetting(m_targetPeak, value); }
    HRESULT QRW_CALL SetTargetPeak(double value) override { return ChangeSetting(kTargetPeak, m_targetPeak, value); }
    HRESULT QRW_CALL GetGain(double* value) override { return ReadSetting(m_gain, value); }
    HRESULT QRW_CALL SetGain(double value) override { return ChangeSetting(kGain, m_gain, value); }

    HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) override
    {
        // Stores the gain that peak mode would apply: a target of 95 and a peak of 0.5 give 190
        // percent. A peak of 0 cannot be divided by, so the gain goes to 100, a factor of 1.
        return AnalyzeForHost(key, [this](IQRW_Filter& source, Content& content) {
            QRW_RETURN_IF_FAILED(MeasurePeak(source, content));
            return SetGain(content.peak > 0.0f ? float(m_targetPeak / content.peak) : 100.0f);
        });
    }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kMode, &Interface::GetMode, &Interface::SetMode));
        QRW_RETURN_IF_FAILED(Declare(kTargetPeak, &Interface::GetTargetPeak, &Interface::SetTargetPeak));
        return Declare(kGain, &Interface::GetGain, &Interface::SetGain);
    }

    HRESULT UpdateSettingStatus() override
    {
        return SetStatus({{.id = kTargetPeak.id, .readOnly = !m_mode}, {.id = kGain.id, .readOnly = m_mode}});
    }

    // Peak mode is not neutral even at a gain of 100, since its factor depends on the content.
    bool IsNeutral() const override { return !m_mode && m_gain == 100.0; }

    // A setter whose status update fails ends with that failure and leaves the change unannounced.
    bool UpdatesStatusBeforeAnnouncing() const override { return true; }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        if (m_mode) {
            // In peak mode a call that may not analyse gets the block unscaled.
            if (!call.MayAnalyze())
                return call.PassThrough();
            QRW_RETURN_IF_FAILED(MeasurePeak(call.source, content));
        }
        // MeasurePeak also sets the format, but fixed-gain mode does not go through it, and the
        // pull below needs `content.format`.
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, content.format));
        AudioBlock block;
        QRW_RETURN_IF_FAILED(PullInPlace(call, content.pullRequest, EntryRule::Like(*content.format), &block));

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        Scale(lock.Samples(block.type), ToFloatGain(GainPercent(content) * 0.01));
        return S_OK;
    }

    double GainPercent(const Content& content) const
    {
        if (!m_mode)
            return m_gain;
        // The quotient is not held to the range of kGain: 95 over a peak of 0.1 gives about 950
        // percent, a factor of 9.5.
        return content.peak > 0.0f ? m_targetPeak / content.peak : 0.0;
    }

    HRESULT MeasurePeak(IQRW_Filter& source, Content& content)
    {
        if (content.analysed)
            return S_OK;
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(source, content.Key(), content.format));
        // The peak grows in a local and reaches the content in `finish`, together with the flag,
        // so an analysis that stops early leaves no partial peak behind. Both lambdas refer to
        // locals and must not be called after RunAnalysis has returned.
        float peak = 0.0f;
        const auto accumulate = [&](std::span<const float> samples) { peak = FindPeak(samples, peak); };
        const auto finish = [&](i64) {
            content.peak = peak;
            content.analysed = true;
        };
        return RunAnalysis(kAnalysis, source, content, *content.format, {accumulate, finish});
    }

    BOOL m_mode = kMode.initial;
    double m_targetPeak = kTargetPeak.initial;
    double m_gain = kGain.initial;
};

} // namespace

const ClassEntry kNormalizeClass = MakeClassEntry<CQRW_Filter_Effect_AudioNormalize>();
