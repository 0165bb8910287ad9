/*
 * Defines an audio filter that changes the length of sound by a single ratio, and the entry that
 * registers it. The filter holds the setting and answers its base's questions, while the
 * stretching itself is left to the run object that it creates on request.
 */
#include "qrw/classes/StretchOverlap.h"

#include "plugins/Classes.h"
#include "plugins/common/StretchFilter.h"
#include "plugins/stretch-overlap/OverlapRun.h"

using namespace QRWApiLib;

namespace {

constexpr DoubleSetting kRatio = TempoSetting(SETTING_StretchOverlap_Ratio);

class CQRW_Filter_Effect_AudioTimeStretchOverlap
    : public CQRW_StretchFilterT<IQRW_Filter_Effect_AudioTimeStretchOverlap> {
public:
    static constexpr ClassDescription kClass{CLSID_StretchOverlap, CLASSTYPE_AudioFilter, kStringTimeStretchOverlap};

    CQRW_Filter_Effect_AudioTimeStretchOverlap() : CQRW_StretchFilterT(kClass, SETTING_StretchOverlap_Enabled) {}

    HRESULT QRW_CALL GetRatio(double* value) override { return ReadSetting(m_ratio, value); }
    HRESULT QRW_CALL SetRatio(double value) override { return ChangeRunSetting(kRatio, m_ratio, value); }

private:
    HRESULT DeclareSettings() override { return Declare(kRatio, &Interface::GetRatio, &Interface::SetRatio); }

    double Tempo() const override { return m_ratio; }
    // The run copies the ratio as it stands now. A later SetRatio does not reach a run that
    // already exists.
    std::unique_ptr<StretchRun> NewRun() const override { return std::make_unique<OverlapRun>(m_ratio); }
    bool RestartsAtFirstBlock() const override { return true; }

    double m_ratio = kRatio.initial;
};

} // namespace

const ClassEntry kStretchOverlapClass = MakeClassEntry<CQRW_Filter_Effect_AudioTimeStretchOverlap>();
