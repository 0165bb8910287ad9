/*
 * Defines an audio filter with a single tempo setting on top of the shared SoundTouch filter base,
 * and the entry that registers it. The class stores the tempo and hands it to the base through
 * Tempo; it creates no run of its own and leaves the stretching to the base.
 */
#include "qrw/classes/StretchWsola.h"

#include "plugins/Classes.h"
#include "plugins/common/SoundTouchFilter.h"

using namespace QRWApiLib;

namespace {

constexpr DoubleSetting kTempo = TempoSetting(SETTING_StretchWsola_Tempo);

class CQRW_Filter_Effect_AudioTimeStretchWSOLA
    : public CQRW_SoundTouchFilterT<IQRW_Filter_Effect_AudioTimeStretchWSOLA> {
public:
    static constexpr ClassDescription kClass{CLSID_StretchWsola, CLASSTYPE_AudioFilter, kStringTimeStretchWSOLA};

    CQRW_Filter_Effect_AudioTimeStretchWSOLA() : CQRW_SoundTouchFilterT(kClass, SETTING_StretchWsola_Enabled) {}

    HRESULT QRW_CALL GetTempo(double* value) override { return ReadSetting(m_tempo, value); }
    HRESULT QRW_CALL SetTempo(double value) override { return ChangeRunSetting(kTempo, m_tempo, value); }

private:
    HRESULT DeclareSettings() override { return Declare(kTempo, &Interface::GetTempo, &Interface::SetTempo); }

    double Tempo() const override { return m_tempo; }
    bool RestartsAtFirstBlock() const override { return true; }

    // Holds the declared initial value until SetTempo or a loaded setting changes it.
    double m_tempo = kTempo.initial;
};

} // namespace

const ClassEntry kStretchWsolaClass = MakeClassEntry<CQRW_Filter_Effect_AudioTimeStretchWSOLA>();
