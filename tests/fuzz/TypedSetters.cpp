/*
 * Turns a setting's key and a plain number into a call of the matching setter on a class's
 * interface. CallTypedSetter looks the key up in a constant table whose rows each pair a key with
 * a small function made for one setter. That function goes through CallWith, which queries the
 * object for the interface that declares the setter, converts the number to the parameter's type
 * and makes the call. ToInteger does the conversion for every parameter that is not a double. The
 * table is constant, so calls share no changing state and need no order.
 */
#include "tests/fuzz/TypedSetters.h"

#include "platform/InterfacePtr.h"
#include "qrw/classes/Bilingual.h"
#include "qrw/classes/CrossFade.h"
#include "qrw/classes/DCOffset.h"
#include "qrw/classes/FadeIn.h"
#include "qrw/classes/FadeOut.h"
#include "qrw/classes/FadeOutIn.h"
#include "qrw/classes/Leveling.h"
#include "qrw/classes/NoiseGate.h"
#include "qrw/classes/NoiseReduction.h"
#include "qrw/classes/Normalize.h"
#include "qrw/classes/PitchChange.h"
#include "qrw/classes/StretchGaussian.h"
#include "qrw/classes/StretchOverlap.h"
#include "qrw/classes/StretchWsola.h"
#include "qrw/classes/TimeTone.h"
#include "qrw/classes/TimeToneObsolete.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Fuzz {
namespace {

// A double passes through untouched, NaN and infinities included, so the setter itself has to deal
// with them. Every other type takes the path through ToInteger, and the cast then makes an
// enumeration or integer of the result: 2.6 reaches an integer setter as 3. A float parameter
// would be rounded in the same way, because the test is for double exactly.
template <class T>
T ConvertTo(double value)
{
    if constexpr (std::is_same_v<T, double>)
        return value;
    else
        // A BOOL setter gets whatever the host's language makes of the number, which may be any i32.
        return T(ToInteger(value));
}

template <class I, class T>
HRESULT CallWith(IQRW_Interface& object, HRESULT (QRW_CALL I::*setter)(T), double value)
{
    CQRWCPP_InterfacePtr<I> typed;
    // An object without this interface ends the call here with the query's own failure, before
    // typed is dereferenced. The caller can thus get a failure although the key is in the table.
    QRW_RETURN_IF_FAILED(typed.Query(object));
    return (*typed.*setter)(ConvertTo<T>(value));
}

// One row of the table. The plain function pointer hides the interface and the parameter type,
// which lets setters of different signatures stand in one array.
struct TypedSetter {
    GUID key;
    HRESULT (*call)(IQRW_Interface& object, double value);
};

// The setter is a template argument, not a function argument, so the lambda captures nothing and
// can convert to the plain pointer in TypedSetter. Rows with the same setter, such as those of
// SetEnabled, share one instantiation and differ in their key alone.
template <auto kSetter>
constexpr TypedSetter Row(const GUID& key)
{
    return {key, [](IQRW_Interface& object, double value) { return CallWith(object, kSetter, value); }};
}

using Bilingual = IQRW_Filter_Effect_AudioBilingualMonoConverter;
using CrossFade = IQRW_Effect_WaveBlendEffect_CrossFade;
using DCOffset = IQRW_Filter_Effect_AudioDCOffset;
using FadeIn = IQRW_Filter_Effect_AudioFadeIn;
using FadeOut = IQRW_Filter_Effect_AudioFadeOut;
using FadeOutIn = IQRW_Effect_WaveBlendEffect_Transition_FadeOutIn;
using Leveling = IQRW_Filter_Effect_AudioAverage;
using NoiseGate = IQRW_Filter_Effect_AudioNoiseGate;
using NoiseReduction = IQRW_Filter_Effect_AudioNoiseReduction;
using Normalize = IQRW_Filter_Effect_AudioNormalize;
using Gaussian = IQRW_Filter_Effect_AudioTimeStretchGaussian;
using TimeTone = IQRW_Filter_Effect_ReduceTimeTone;
using TimeToneObsolete = IQRW_Effect_WaveEffect_ReduceTimeTone;

// A setter can be reached by key only if it has a row here; a key without one ends in E_NOTIMPL.
// The compiler does not check that key and setter belong together, so a row with the wrong key
// still builds. Keys must be unique, since the search stops at the first match.
const TypedSetter kSetters[] = {
    // Each filter's enable flag has a key of its class's own and the one setter of every filter.
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_Bilingual_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_Normalize_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_Leveling_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_FadeIn_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_FadeOut_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_NoiseGate_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_NoiseReduction_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_DCOffset_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_StretchGaussian_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_StretchOverlap_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_StretchWsola_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_TimeTone_Enabled),
    Row<&IQRW_Filter_Effect::SetEnabled>(SETTING_PitchChange_Enabled),
    Row<&Bilingual::SetMode>(SETTING_Bilingual_Mode),
    Row<&CrossFade::SetFadeOutCurve>(SETTING_CrossFade_FadeOutCurve),
    Row<&CrossFade::SetFadeInCurve>(SETTING_CrossFade_FadeInCurve),
    Row<&DCOffset::SetAutoOffset>(SETTING_DCOffset_AutoOffset),
    Row<&DCOffset::SetMode>(SETTING_DCOffset_Mode),
    Row<&DCOffset::SetOffset>(SETTING_DCOffset_Offset),
    Row<&DCOffset::SetCutoffFrequency>(SETTING_DCOffset_CutoffFrequency),
    Row<&FadeIn::SetFadeLength>(SETTING_FadeIn_FadeLength),
    Row<&FadeIn::SetCurveExponent>(SETTING_FadeIn_CurveExponent),
    Row<&FadeOut::SetFadeLength>(SETTING_FadeOut_FadeLength),
    Row<&FadeOut::SetCurveExponent>(SETTING_FadeOut_CurveExponent),
    Row<&FadeOutIn::SetGap>(SETTING_FadeOutIn_Gap),
    Row<&FadeOutIn::SetFadeOutCurve>(SETTING_FadeOutIn_FadeOutCurve),
    Row<&FadeOutIn::SetFadeInCurve>(SETTING_FadeOutIn_FadeInCurve),
    Row<&Leveling::SetAutoAnalyze>(SETTING_Leveling_AutoAnalyze),
    Row<&Leveling::SetLevelMode>(SETTING_Leveling_LevelMode),
    Row<&Leveling::SetTargetLevel>(SETTING_Leveling_TargetLevel),
    Row<&Leveling::SetCompressorEnabled>(SETTING_Leveling_CompressorEnabled),
    Row<&Leveling::SetAutoCompressor>(SETTING_Leveling_AutoCompressor),
    Row<&Leveling::SetRatio>(SETTING_Leveling_Ratio),
    Row<&Leveling::SetThreshold>(SETTING_Leveling_Threshold),
    Row<&Leveling::SetAttack>(SETTING_Leveling_Attack),
    Row<&Leveling::SetRelease>(SETTING_Leveling_Release),
    Row<&Leveling::SetRmsWindow>(SETTING_Leveling_RmsWindow),
    Row<&Leveling::SetGain>(SETTING_Leveling_Gain),
    Row<&NoiseGate::SetThreshold>(SETTING_NoiseGate_Threshold),
    Row<&NoiseGate::SetHoldTime>(SETTING_NoiseGate_HoldTime),
    Row<&NoiseReduction::SetAutoNoiseSearch>(SETTING_NoiseReduction_AutoNoiseSearch),
    Row<&NoiseReduction::SetQuietLevel>(SETTING_NoiseReduction_QuietLevel),
    Row<&NoiseReduction::SetThreshold>(SETTING_NoiseReduction_Threshold),
    Row<&Normalize::SetMode>(SETTING_Normalize_Mode),
    Row<&Normalize::SetTargetPeak>(SETTING_Normalize_TargetPeak),
    Row<&Normalize::SetGain>(SETTING_Normalize_Gain),
    Row<&IQRW_Filter_Effect_AudioPitchChange::SetPitch>(SETTING_PitchChange_Pitch),
    Row<&Gaussian::SetPreset>(SETTING_StretchGaussian_Preset),
    Row<&Gaussian::SetRatio>(SETTING_StretchGaussian_Ratio),
    Row<&Gaussian::SetWindowLength>(SETTING_StretchGaussian_WindowLength),
    Row<&Gaussian::SetHopLength>(SETTING_StretchGaussian_HopLength),
    Row<&Gaussian::SetGain>(SETTING_StretchGaussian_Gain),
    Row<&IQRW_Filter_Effect_AudioTimeStretchOverlap::SetRatio>(SETTING_StretchOverlap_Ratio),
    Row<&IQRW_Filter_Effect_AudioTimeStretchWSOLA::SetTempo>(SETTING_StretchWsola_Tempo),
    Row<&TimeTone::SetStageCount>(SETTING_TimeTone_StageCount),
    Row<&TimeTone::SetDuration>(SETTING_TimeTone_Duration),
    Row<&TimeTone::SetCrossfadeLength>(SETTING_TimeTone_CrossfadeLength),
    Row<&TimeTone::SetFrequency>(SETTING_TimeTone_Frequency),
    Row<&TimeTone::SetQ>(SETTING_TimeTone_Q),
    Row<&TimeToneObsolete::SetStageCount>(SETTING_TimeToneObsolete_StageCount),
    Row<&TimeToneObsolete::SetDuration>(SETTING_TimeToneObsolete_Duration),
    Row<&TimeToneObsolete::SetCrossfadeLength>(SETTING_TimeToneObsolete_CrossfadeLength),
    Row<&TimeToneObsolete::SetFrequency>(SETTING_TimeToneObsolete_Frequency),
};

} // namespace

i32 ToInteger(double number)
{
    // This test has to come first: clamp lets a NaN through, as all its comparisons are false, and
    // converting a NaN to an integer is undefined behaviour.
    if (std::isnan(number))
        return 0;
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Clamping happens while the
    // number is still a double, which holds both limits exactly; a cast of an out-of-range double
    // would be undefined. 3e9 and positive infinity both become 2147483647.
    return i32(std::clamp(std::round(number), double(INT32_MIN), double(INT32_MAX)));
}

// The lookup depends on the key alone, not on the object's class. When a row is found, the result
// is that of the interface query if it failed, otherwise that of the setter.
HRESULT CallTypedSetter(IQRW_Interface& object, const GUID& key, double value)
{
    const auto found = std::ranges::find(kSetters, key, &TypedSetter::key);
    return found == std::end(kSetters) ? E_NOTIMPL : found->call(object, value);
}

} // namespace Fuzz
