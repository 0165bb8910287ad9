/*
 * Changes the pitch and leaves the tempo at 1. The one setting is in semitones; the Tempo and
 * PitchOctaves overrides pass it to the SoundTouch base class in the terms that class uses, and
 * IsNeutral reports when the pitch is unchanged.
 */
#include "qrw/classes/PitchChange.h"

#include "plugins/Classes.h"
#include "plugins/common/SoundTouchFilter.h"

using namespace QRWApiLib;

namespace {

constexpr DoubleSetting kPitch{.id = SETTING_PitchChange_Pitch,
                               .initial = 0.0,
                               .range = {-36.0, 36.0},
                               .change = kStructureChanged,
                               .onNaN = OnNaN::kUseMinimum};

constexpr double kOctavesPerSemitone = 1.0 / 12.0;

class CQRW_Filter_Effect_AudioPitchChange : public CQRW_SoundTouchFilterT<IQRW_Filter_Effect_AudioPitchChange> {
public:
    static constexpr ClassDescription kClass{CLSID_PitchChange, CLASSTYPE_AudioFilter, kStringPitchChange};

    CQRW_Filter_Effect_AudioPitchChange() : CQRW_SoundTouchFilterT(kClass, SETTING_PitchChange_Enabled) {}

    HRESULT QRW_CALL GetPitch(double* value) override { return ReadSetting(m_pitch, value); }
    HRESULT QRW_CALL SetPitch(double value) override { return ChangeRunSetting(kPitch, m_pitch, value); }

private:
    HRESULT DeclareSettings() override { return Declare(kPitch, &Interface::GetPitch, &Interface::SetPitch); }

    // The comparison is exact, so even a tiny pitch other than 0 is not neutral.
    bool IsNeutral() const override { return m_pitch == 0.0; }
    double Tempo() const override { return 1.0; }
    // A semitone is a twelfth of an octave: 3 gives 0.25, and the range of -36 to 36 gives -3 to 3
    // octaves.
    float PitchOctaves() const override { return float(m_pitch * kOctavesPerSemitone); }

    double m_pitch = kPitch.initial;
};

} // namespace

const ClassEntry kPitchChangeClass = MakeClassEntry<CQRW_Filter_Effect_AudioPitchChange>();
