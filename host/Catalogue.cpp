#include "host/Catalogue.h"

#include "platform/InterfacePtr.h"
#include "qrw/classes/Add.h"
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
#include "qrw/classes/VocalCancel.h"

#include <algorithm>

namespace StandIn {
namespace {

template <class Filter, class Method, class... Arguments>
HRESULT CallAs(IQRW_Interface& object, Method method, Arguments... arguments)
{
    CQRWCPP_InterfacePtr<Filter> filter;
    QRW_RETURN_IF_FAILED(filter.Query(object));
    return (*filter.*method)(arguments...);
}

template <class Filter, auto Entry = &Filter::Analyze>
constexpr CatalogueAnalysis kAnalysis{
    [](IQRW_Interface& object, const QRW_CONTENTKEY& key) { return CallAs<Filter>(object, Entry, 0u, &key); },
    [](IQRW_Interface& object, IQRW_ProgressSink* sink) {
        return CallAs<Filter>(object, &Filter::SetProgressSink, sink);
    },
};

constexpr CatalogueSetting kBilingual[] = {
    {"Enabled", SETTING_Bilingual_Enabled},
    {"Mode", SETTING_Bilingual_Mode},
};
constexpr CatalogueSetting kNormalize[] = {
    {"Enabled", SETTING_Normalize_Enabled},
    {"Mode", SETTING_Normalize_Mode},
    {"TargetPeak", SETTING_Normalize_TargetPeak},
    {"Gain", SETTING_Normalize_Gain},
};
constexpr CatalogueSetting kLeveling[] = {
    {"Enabled", SETTING_Leveling_Enabled},
    {"AutoAnalyze", SETTING_Leveling_AutoAnalyze},
    {"LevelMode", SETTING_Leveling_LevelMode},
    {"TargetLevel", SETTING_Leveling_TargetLevel},
    {"CompressorEnabled", SETTING_Leveling_CompressorEnabled},
    {"AutoCompressor", SETTING_Leveling_AutoCompressor},
    {"Ratio", SETTING_Leveling_Ratio},
    {"Threshold", SETTING_Leveling_Threshold},
    {"Attack", SETTING_Leveling_Attack},
    {"Release", SETTING_Leveling_Release},
    {"RmsWindow", SETTING_Leveling_RmsWindow},
    {"Gain", SETTING_Leveling_Gain},
};
constexpr CatalogueSetting kFadeIn[] = {
    {"Enabled", SETTING_FadeIn_Enabled},
    {"FadeLength", SETTING_FadeIn_FadeLength},
    {"CurveExponent", SETTING_FadeIn_CurveExponent},
};
constexpr CatalogueSetting kFadeOut[] = {
    {"Enabled", SETTING_FadeOut_Enabled},
    {"FadeLength", SETTING_FadeOut_FadeLength},
    {"CurveExponent", SETTING_FadeOut_CurveExponent},
};
constexpr CatalogueSetting kNoiseGate[] = {
    {"Enabled", SETTING_NoiseGate_Enabled},
    {"Threshold", SETTING_NoiseGate_Threshold},
    {"HoldTime", SETTING_NoiseGate_HoldTime},
};
constexpr CatalogueSetting kNoiseReduction[] = {
    {"Enabled", SETTING_NoiseReduction_Enabled},
    {"AutoNoiseSearch", SETTING_NoiseReduction_AutoNoiseSearch},
    {"QuietLevel", SETTING_NoiseReduction_QuietLevel},
    {"Threshold", SETTING_NoiseReduction_Threshold},
};
constexpr CatalogueSetting kDCOffset[] = {
    {"Enabled", SETTING_DCOffset_Enabled},
    {"AutoOffset", SETTING_DCOffset_AutoOffset},
    {"Mode", SETTING_DCOffset_Mode},
    {"Offset", SETTING_DCOffset_Offset},
    {"CutoffFrequency", SETTING_DCOffset_CutoffFrequency},
};
constexpr CatalogueSetting kStretchGaussian[] = {
    {"Enabled", SETTING_StretchGaussian_Enabled},
    {"Preset", SETTING_StretchGaussian_Preset},
    {"Ratio", SETTING_StretchGaussian_Ratio},
    {"WindowLength", SETTING_StretchGaussian_WindowLength},
    {"HopLength", SETTING_StretchGaussian_HopLength},
    {"Gain", SETTING_StretchGaussian_Gain},
    {.name = "InverseRatio", .key = SETTING_StretchGaussian_InverseRatio, .writeOnly = true},
};
constexpr CatalogueSetting kStretchOverlap[] = {
    {"Enabled", SETTING_StretchOverlap_Enabled},
    {"Ratio", SETTING_StretchOverlap_Ratio},
};
constexpr CatalogueSetting kStretchWsola[] = {
    {"Enabled", SETTING_StretchWsola_Enabled},
    {"Tempo", SETTING_StretchWsola_Tempo},
};
constexpr CatalogueSetting kTimeTone[] = {
    {"Enabled", SETTING_TimeTone_Enabled},     {"StageCount", SETTING_TimeTone_StageCount},
    {"Duration", SETTING_TimeTone_Duration},   {"CrossfadeLength", SETTING_TimeTone_CrossfadeLength},
    {"Frequency", SETTING_TimeTone_Frequency}, {"Q", SETTING_TimeTone_Q},
};
constexpr CatalogueSetting kTimeToneObsolete[] = {
    {"StageCount", SETTING_TimeToneObsolete_StageCount},
    {"Duration", SETTING_TimeToneObsolete_Duration},
    {"CrossfadeLength", SETTING_TimeToneObsolete_CrossfadeLength},
    {"Frequency", SETTING_TimeToneObsolete_Frequency},
};
constexpr CatalogueSetting kCrossFade[] = {
    {"FadeOutCurve", SETTING_CrossFade_FadeOutCurve},
    {"FadeInCurve", SETTING_CrossFade_FadeInCurve},
};
constexpr CatalogueSetting kFadeOutIn[] = {
    {"Gap", SETTING_FadeOutIn_Gap},
    {"FadeOutCurve", SETTING_FadeOutIn_FadeOutCurve},
    {"FadeInCurve", SETTING_FadeOutIn_FadeInCurve},
};
constexpr CatalogueSetting kPitchChange[] = {
    {"Enabled", SETTING_PitchChange_Enabled},
    {"Pitch", SETTING_PitchChange_Pitch},
};

constexpr CatalogueClass kClasses[] = {
    {"bilingual", CLSID_Bilingual, kBilingual},
    {"normalize", CLSID_Normalize, kNormalize, &kAnalysis<IQRW_Filter_Effect_AudioNormalize>},
    {"level", CLSID_Leveling, kLeveling, &kAnalysis<IQRW_Filter_Effect_AudioAverage>},
    {"fade-in", CLSID_FadeIn, kFadeIn},
    {"fade-out", CLSID_FadeOut, kFadeOut},
    {"gate", CLSID_NoiseGate, kNoiseGate},
    {"denoise", CLSID_NoiseReduction, kNoiseReduction, &kAnalysis<IQRW_Filter_Effect_AudioNoiseReduction>},
    {"dc-offset", CLSID_DCOffset, kDCOffset,
     &kAnalysis<IQRW_Filter_Effect_AudioDCOffset, &IQRW_Filter_Effect_AudioDCOffset::MeasureOffset>},
    {"stretch-gauss", CLSID_StretchGaussian, kStretchGaussian},
    {"stretch-overlap", CLSID_StretchOverlap, kStretchOverlap},
    {"stretch-wsola", CLSID_StretchWsola, kStretchWsola},
    {"time-tone", CLSID_TimeTone, kTimeTone},
    {"time-tone-obsolete", CLSID_TimeToneObsolete, kTimeToneObsolete},
    {"add", CLSID_Add},
    {"crossfade", CLSID_CrossFade, kCrossFade},
    {"fade-out-in", CLSID_FadeOutIn, kFadeOutIn},
    {"pitch", CLSID_PitchChange, kPitchChange},
    {"vocal-cancel", CLSID_VocalCancel},
};

template <class Row, class Value>
const Row* FindRow(std::span<const Row> rows, Value Row::*column, const Value& value)
{
    const auto found = std::ranges::find(rows, value, column);
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

const CatalogueSetting* CatalogueClass::FindSetting(std::string_view settingName) const
{
    return FindRow(settings, &CatalogueSetting::name, settingName);
}

std::span<const CatalogueClass> Catalogue()
{
    return kClasses;
}

const CatalogueClass* FindClass(std::string_view name)
{
    return FindRow(Catalogue(), &CatalogueClass::name, name);
}

const CatalogueClass* FindClass(const GUID& clsid)
{
    return FindRow(Catalogue(), &CatalogueClass::clsid, clsid);
}

} // namespace StandIn
