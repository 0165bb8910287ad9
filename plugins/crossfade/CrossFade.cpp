/*
 * Cross-fades two inputs, one falling while the other rises, each along a curve that the host can
 * set. For each block the effect takes a copy of both curve settings, and the mixing then works
 * out a pair of gains from the position in the fade. The settings start from the same definitions
 * that are declared to the framework.
 */
#include "qrw/classes/CrossFade.h"

#include "dsp/FadeCurve.h"
#include "framework/process/Effect.h"
#include "plugins/Classes.h"
#include "plugins/common/BlendSettings.h"
#include "plugins/common/Mix.h"

using namespace QRWApiLib;

namespace {

constexpr DoubleSetting kFadeOutCurve = BlendSetting(SETTING_CrossFade_FadeOutCurve, 1.0, kEffectChanged);
constexpr DoubleSetting kFadeInCurve = BlendSetting(SETTING_CrossFade_FadeInCurve, 1.0, kEffectChanged);

struct Curves {
    float fadeOut;
    float fadeIn;
};

void CrossFade(const BlendBlock& block, Curves curves)
{
    // The falling side runs through its curve backwards: at position 0.25 its curve is evaluated
    // at 0.75, and the rising one at 0.25.
    MixAlong(block, [curves](float position) {
        return MixGains{FadeCurve(1.0f - position, curves.fadeOut), FadeCurve(position, curves.fadeIn)};
    });
}

class CQRW_Effect_WaveBlendEffect_CrossFade
    : public CQRW_Effect_WaveBlendEffectT<IQRW_Effect_WaveBlendEffect_CrossFade> {
public:
    static constexpr ClassDescription kClass{CLSID_CrossFade, CLASSTYPE_WaveBlendEffect, kStringCrossFade,
                                             FURTHERGUID_CrossFade};

    CQRW_Effect_WaveBlendEffect_CrossFade() : CQRW_Effect_WaveBlendEffectT(kClass) {}

    HRESULT QRW_CALL GetFadeOutCurve(double* value) override { return ReadSetting(m_fadeOut, value); }
    HRESULT QRW_CALL SetFadeOutCurve(double value) override { return ChangeSetting(kFadeOutCurve, m_fadeOut, value); }
    HRESULT QRW_CALL GetFadeInCurve(double* value) override { return ReadSetting(m_fadeIn, value); }
    HRESULT QRW_CALL SetFadeInCurve(double value) override { return ChangeSetting(kFadeInCurve, m_fadeIn, value); }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kFadeOutCurve, &Interface::GetFadeOutCurve, &Interface::SetFadeOutCurve));
        return Declare(kFadeInCurve, &Interface::GetFadeInCurve, &Interface::SetFadeInCurve);
    }

    HRESULT BlendSamples(const BlendBlock& block) override
    {
        // The curves are read once for the block, so a setting changed while it is being mixed
        // waits for the next one.
        CrossFade(block, CurrentCurves());
        return S_OK;
    }

    Curves CurrentCurves() const
    {
        // One lock covers both fields, so the pair belongs together, and it is released before any
        // mixing starts.
        const CQRWCPP_ReadLockGuard lock(OwnLock());
        return {float(m_fadeOut), float(m_fadeIn)};
    }

    double m_fadeOut = kFadeOutCurve.initial;
    double m_fadeIn = kFadeInCurve.initial;
};

} // namespace

const ClassEntry kCrossFadeClass = MakeClassEntry<CQRW_Effect_WaveBlendEffect_CrossFade>();
