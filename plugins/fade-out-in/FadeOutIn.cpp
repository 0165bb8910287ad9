/*
 * Offers the fade-out, gap and fade-in transition as a configurable blend effect. Getters and
 * setters work on three fields, and DeclareSettings ties each descriptor to its pair of accessors.
 * For each block BlendSamples takes a snapshot of the fields and leaves the sample work to
 * RenderTransition. No state passes between blocks.
 */
#include "qrw/classes/FadeOutIn.h"

#include "framework/process/Effect.h"
#include "plugins/Classes.h"
#include "plugins/common/BlendSettings.h"
#include "plugins/fade-out-in/Transition.h"

using namespace QRWApiLib;

namespace {

// The gap is a fraction of the whole transition: 0.1 leaves positions 0.45 to 0.55 silent. Its
// change flag differs from that of the two curves.
constexpr DoubleSetting kGap = BlendSetting(SETTING_FadeOutIn_Gap, 0.1, kEffectStructureChanged);
constexpr DoubleSetting kFadeOutCurve = BlendSetting(SETTING_FadeOutIn_FadeOutCurve, 1.0, kEffectChanged);
constexpr DoubleSetting kFadeInCurve = BlendSetting(SETTING_FadeOutIn_FadeInCurve, 1.0, kEffectChanged);

class CQRW_Effect_WaveBlendEffect_Transition_FadeOutIn
    : public CQRW_Effect_WaveBlendEffectT<IQRW_Effect_WaveBlendEffect_Transition_FadeOutIn> {
public:
    static constexpr ClassDescription kClass{CLSID_FadeOutIn, CLASSTYPE_WaveBlendEffect, kStringFadeOutIn};

    CQRW_Effect_WaveBlendEffect_Transition_FadeOutIn() : CQRW_Effect_WaveBlendEffectT(kClass) {}

    HRESULT QRW_CALL GetGap(double* value) override { return ReadSetting(m_gap, value); }
    HRESULT QRW_CALL SetGap(double value) override { return ChangeSetting(kGap, m_gap, value); }
    HRESULT QRW_CALL GetFadeOutCurve(double* value) override { return ReadSetting(m_fadeOut, value); }
    HRESULT QRW_CALL SetFadeOutCurve(double value) override { return ChangeSetting(kFadeOutCurve, m_fadeOut, value); }
    HRESULT QRW_CALL GetFadeInCurve(double* value) override { return ReadSetting(m_fadeIn, value); }
    HRESULT QRW_CALL SetFadeInCurve(double value) override { return ChangeSetting(kFadeInCurve, m_fadeIn, value); }

private:
    // The same descriptors serve here and in the setters, so the declared setting and the check on
    // a new value cannot drift apart.
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kGap, &Interface::GetGap, &Interface::SetGap));
        QRW_RETURN_IF_FAILED(Declare(kFadeOutCurve, &Interface::GetFadeOutCurve, &Interface::SetFadeOutCurve));
        return Declare(kFadeInCurve, &Interface::GetFadeInCurve, &Interface::SetFadeInCurve);
    }

    HRESULT BlendSamples(const BlendBlock& block) override
    {
        RenderTransition(block, CurrentShape());
        return S_OK;
    }

    // Copies the three values under a single read lock. The lock ends with this call, so it is not
    // held while the samples are rendered.
    TransitionShape CurrentShape() const
    {
        const CQRWCPP_ReadLockGuard lock(OwnLock());
        // The gap stays a double because the region boundaries are computed from it in double
        // precision; the curve exponents are used as floats.
        return {m_gap, float(m_fadeOut), float(m_fadeIn)};
    }

    double m_gap = kGap.initial;
    double m_fadeOut = kFadeOutCurve.initial;
    double m_fadeIn = kFadeInCurve.initial;
};

} // namespace

const ClassEntry kFadeOutInClass = MakeClassEntry<CQRW_Effect_WaveBlendEffect_Transition_FadeOutIn>();
