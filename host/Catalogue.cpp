/*
 * Holds a fixed table of the effect classes, with their settings, analysis calls and input limits,
 * and answers questions from it. A caller finds a class by name or CLSID and then a setting within
 * it. RangeOf and BrokenLimit set the table's facts beside what a live object reports about
 * itself. The tables are constants, so the pointers and spans handed out stay good while the
 * program runs, and reading them takes no lock.
 */
#include "host/Catalogue.h"

#include "host/MediaTypes.h"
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

// Asks the object for the interface `Filter` and calls one of its methods. An object that lacks
// the interface yields the query's error, and the method is not called. `Filter` must be named by
// the caller, while the other types follow from the arguments. The reference taken by the query is
// given back on return.
template <class Filter, class Method, class... Arguments>
HRESULT CallAs(IQRW_Interface& object, Method method, Arguments... arguments)
{
    CQRWCPP_InterfacePtr<Filter> filter;
    QRW_RETURN_IF_FAILED(filter.Query(object));
    return (*filter.*method)(arguments...);
}

// One constant per interface, holding two functions that take any object and find the interface
// themselves. The default for `Entry` is looked up only when none is given, so an interface whose
// analysis has another name can be used by naming it, as the dc-offset row does with
// MeasureOffset.
template <class Filter, auto Entry = &Filter::Analyze>
constexpr CatalogueAnalysis kAnalysis{
    [](IQRW_Interface& object, const QRW_CONTENTKEY& key) { return CallAs<Filter>(object, Entry, 0u, &key); },
    [](IQRW_Interface& object, IQRW_ProgressSink* sink) {
        return CallAs<Filter>(object, &Filter::SetProgressSink, sink);
    },
};

constexpr CatalogueSetting kBilingual[] = {
    {"Enabled", SETTING_Bilingual_Enabled},
    {.name = "Mode", .key = SETTING_Bilingual_Mode, .storesAnyValue = true},
};
// The names given in readOnlyWith and unusedWith are those of other rows in the same table, here
// "Mode". They are plain text that the compiler does not match up, so a row that is renamed must
// be renamed there too.
constexpr CatalogueSetting kNormalize[] = {
    {"Enabled", SETTING_Normalize_Enabled},
    {"Mode", SETTING_Normalize_Mode},
    {.name = "TargetPeak", .key = SETTING_Normalize_TargetPeak, .readOnlyWith = "Mode"},
    {.name = "Gain", .key = SETTING_Normalize_Gain, .readOnlyWith = "Mode"},
};
// The compressor's own settings are unused while it sets them itself, and all of them while it is off.
constexpr std::array<std::string_view, 2> kCompressorDeciders{"AutoCompressor", "CompressorEnabled"};
// The ranges given here are what RangeOf falls back on when the object's own descriptor has none.
// LevelMode, TargetLevel and Gain name no decider, as they do not hang on the compressor.
constexpr CatalogueSetting kLeveling[] = {
    {"Enabled", SETTING_Leveling_Enabled},
    {"AutoAnalyze", SETTING_Leveling_AutoAnalyze},
    {.name = "LevelMode", .key = SETTING_Leveling_LevelMode, .storesAnyValue = true},
    {.name = "TargetLevel", .key = SETTING_Leveling_TargetLevel, .range = CatalogueRange{-192, 0}},
    {"CompressorEnabled", SETTING_Leveling_CompressorEnabled},
    {.name = "AutoCompressor", .key = SETTING_Leveling_AutoCompressor, .unusedWith = {"CompressorEnabled"}},
    {.name = "Ratio",
     .key = SETTING_Leveling_Ratio,
     .range = CatalogueRange{1, 10000},
     .unusedWith = kCompressorDeciders},
    {.name = "Threshold",
     .key = SETTING_Leveling_Threshold,
     .range = CatalogueRange{-192, 0},
     .unusedWith = kCompressorDeciders},
    {.name = "Attack",
     .key = SETTING_Leveling_Attack,
     .range = CatalogueRange{1, 5000},
     .unusedWith = kCompressorDeciders},
    {.name = "Release",
     .key = SETTING_Leveling_Release,
     .range = CatalogueRange{1, 5000},
     .unusedWith = kCompressorDeciders},
    {.name = "RmsWindow",
     .key = SETTING_Leveling_RmsWindow,
     .range = CatalogueRange{0, 10000},
     .unusedWith = kCompressorDeciders},
    {.name = "Gain", .key = SETTING_Leveling_Gain, .range = CatalogueRange{0, 10000}},
};
// Rows without a range leave it to the object's descriptor. If that has none either, RangeOf
// returns no range.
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
    {.name = "QuietLevel", .key = SETTING_NoiseReduction_QuietLevel, .range = CatalogueRange{0, 10}},
    {"Threshold", SETTING_NoiseReduction_Threshold},
};
constexpr CatalogueSetting kDCOffset[] = {
    {"Enabled", SETTING_DCOffset_Enabled},
    {"AutoOffset", SETTING_DCOffset_AutoOffset},
    {.name = "Mode", .key = SETTING_DCOffset_Mode, .storesAnyValue = true},
    {.name = "Offset", .key = SETTING_DCOffset_Offset, .range = CatalogueRange{-1, 1}, .readOnlyWith = "AutoOffset"},
    {.name = "CutoffFrequency",
     .key = SETTING_DCOffset_CutoffFrequency,
     .range = CatalogueRange{1, 20},
     .unusedWith = {"Mode"}},
};
// HopLength has a second user: the class's row names it in atLeastAFrame, and BrokenLimit looks it
// up by that name and reads it as milliseconds. If the two names differed, the lookup would find
// nothing and the limit would no longer be checked.
constexpr CatalogueSetting kStretchGaussian[] = {
    {"Enabled", SETTING_StretchGaussian_Enabled},
    {"Preset", SETTING_StretchGaussian_Preset},
    {"Ratio", SETTING_StretchGaussian_Ratio},
    {.name = "WindowLength", .key = SETTING_StretchGaussian_WindowLength, .readOnlyWith = "Preset"},
    {.name = "HopLength", .key = SETTING_StretchGaussian_HopLength, .readOnlyWith = "Preset"},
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
    {"Frequency", SETTING_TimeTone_Frequency}, {.name = "Q", .key = SETTING_TimeTone_Q, .aboveZero = true},
};
// Unlike kTimeTone this has no Enabled row, and neither do the two blend tables below, so code
// that walks the settings cannot count on finding one.
constexpr CatalogueSetting kTimeToneObsolete[] = {
    {"StageCount", SETTING_TimeToneObsolete_StageCount},
    {"Duration", SETTING_TimeToneObsolete_Duration},
    {"CrossfadeLength", SETTING_TimeToneObsolete_CrossfadeLength},
    {"Frequency", SETTING_TimeToneObsolete_Frequency},
};
// Shared by all the rows of crossfade and fade-out-in, so a change here reaches both classes.
constexpr CatalogueRange kBlendRange{0, 10};
constexpr CatalogueSetting kCrossFade[] = {
    {.name = "FadeOutCurve", .key = SETTING_CrossFade_FadeOutCurve, .range = kBlendRange},
    {.name = "FadeInCurve", .key = SETTING_CrossFade_FadeInCurve, .range = kBlendRange},
};
constexpr CatalogueSetting kFadeOutIn[] = {
    {.name = "Gap", .key = SETTING_FadeOutIn_Gap, .range = kBlendRange},
    {.name = "FadeOutCurve", .key = SETTING_FadeOutIn_FadeOutCurve, .range = kBlendRange},
    {.name = "FadeInCurve", .key = SETTING_FadeOutIn_FadeInCurve, .range = kBlendRange},
};
constexpr CatalogueSetting kPitchChange[] = {
    {"Enabled", SETTING_PitchChange_Enabled},
    {"Pitch", SETTING_PitchChange_Pitch},
};

// Shared by stretch-wsola and pitch. The bound itself is allowed: 192000 Hz passes and 192001 Hz
// does not.
constexpr CatalogueLimits kSoundTouchLimits{.highestRate = 192000};
constexpr i32 kHighestStretchRate = 768000;

// Names and CLSIDs must each be unique, because a search stops at the first match. Rows written
// without field names give name, CLSID, settings and analysis in that order; a row that has limits
// but no analysis names its fields instead. The classes without a settings table, such as add,
// have no setting to find.
constexpr CatalogueClass kClasses[] = {
    {.name = "bilingual", .clsid = CLSID_Bilingual, .settings = kBilingual, .limits = {.channels = 2}},
    {"normalize", CLSID_Normalize, kNormalize, &kAnalysis<IQRW_Filter_Effect_AudioNormalize>},
    {"level", CLSID_Leveling, kLeveling, &kAnalysis<IQRW_Filter_Effect_AudioAverage>},
    {"fade-in", CLSID_FadeIn, kFadeIn},
    {"fade-out", CLSID_FadeOut, kFadeOut},
    {"gate", CLSID_NoiseGate, kNoiseGate},
    {"denoise", CLSID_NoiseReduction, kNoiseReduction, &kAnalysis<IQRW_Filter_Effect_AudioNoiseReduction>},
    {"dc-offset", CLSID_DCOffset, kDCOffset,
     &kAnalysis<IQRW_Filter_Effect_AudioDCOffset, &IQRW_Filter_Effect_AudioDCOffset::MeasureOffset>},
    {.name = "stretch-gauss",
     .clsid = CLSID_StretchGaussian,
     .settings = kStretchGaussian,
     .limits = {.highestRate = kHighestStretchRate, .atLeastAFrame = "HopLength"}},
    // Its splice must be longer than the overlap, which is never shorter than 16 frames.
    {.name = "stretch-overlap",
     .clsid = CLSID_StretchOverlap,
     .settings = kStretchOverlap,
     .limits = {.lowestRate = 208, .highestRate = kHighestStretchRate}},
    {.name = "stretch-wsola", .clsid = CLSID_StretchWsola, .settings = kStretchWsola, .limits = kSoundTouchLimits},
    {"time-tone", CLSID_TimeTone, kTimeTone},
    {"time-tone-obsolete", CLSID_TimeToneObsolete, kTimeToneObsolete},
    {"add", CLSID_Add},
    {"crossfade", CLSID_CrossFade, kCrossFade},
    {"fade-out-in", CLSID_FadeOutIn, kFadeOutIn},
    {.name = "pitch", .clsid = CLSID_PitchChange, .settings = kPitchChange, .limits = kSoundTouchLimits},
    {"vocal-cancel", CLSID_VocalCancel},
};

// Searches row by row, comparing the member that `column` points to, and returns a pointer into
// the table itself, or null. `Value` is deduced from both the column and the value, so the two
// must have the very same type: a bare string literal would not compile against a string_view
// column.
template <class Row, class Value>
const Row* FindRow(std::span<const Row> rows, Value Row::*column, const Value& value)
{
    const auto found = std::ranges::find(rows, value, column);
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

const CatalogueSetting* CatalogueClass::FindSetting(std::string_view settingName) const
{
    // Null for an unknown name. BrokenLimit relies on that to skip the frame check for classes
    // that name no such setting.
    return FindRow(settings, &CatalogueSetting::name, settingName);
}

std::optional<CatalogueRange> RangeOf(const CatalogueSetting& setting, const QRWCPP_SETTINGDATADESC& descriptor)
{
    // The object's own range goes before the table's. QuietLevel's 0 to 10, for instance, counts
    // only when the descriptor reports no range.
    if (!descriptor.hasRange)
        return setting.range;
    // The type tells which member of the bounds is filled in, so it must be tested before either
    // is read. Integer bounds become doubles, so that callers handle one kind of range.
    if (descriptor.type == QRW_SETTINGTYPE_DOUBLE)
        return CatalogueRange{descriptor.minimum.real, descriptor.maximum.real};
    return CatalogueRange{double(descriptor.minimum.integer), double(descriptor.maximum.integer)};
}

// Returns a message for the first limit that the input breaks, or an empty string when it keeps
// them all. The frame check reads a setting from the object, so the answer holds for the settings
// as they are now and must be asked for again after a change.
std::string BrokenLimit(const CatalogueClass& known, IQRW_Persistent& object, const QRW_AUDIOMEDIATYPE& input)
{
    const CatalogueLimits& limits = known.limits;
    const auto rates = [](const char* side, i32 rate) {
        return "rates " + std::string(side) + " " + std::to_string(rate) + " Hz are not supported";
    };
    // A limit of 0 means that there is none. Both rate bounds are inclusive: for stretch-overlap
    // 208 Hz passes, while 207 Hz gives "rates below 208 Hz are not supported".
    if (limits.highestRate != 0 && input.sampleRate > limits.highestRate)
        return rates("above", limits.highestRate);
    if (limits.lowestRate != 0 && input.sampleRate < limits.lowestRate)
        return rates("below", limits.lowestRate);
    if (limits.channels != 0 && ChannelCount(input.channelMask) != limits.channels)
        return "needs " + std::to_string(limits.channels) + " channels, and its input has " +
               std::to_string(ChannelCount(input.channelMask));
    if (const CatalogueSetting* setting = known.FindSetting(limits.atLeastAFrame)) {
        i32 milliseconds = 0;
        u32 size = 0;
        // A value that cannot be read, or is not positive, sets no limit. This also keeps a zero
        // out of the division below.
        if (FAILED(object.GetSettingData(&setting->key, &milliseconds, sizeof milliseconds, &size)) ||
            milliseconds <= 0)
            return {};
        // The lowest rate at which the time spans one whole frame, rounded up. For 3 ms it is 1002
        // / 3 = 334 Hz, which gives 1.002 frames; rounding down to 333 Hz would let through 0.999
        // of a frame.
        const i32 lowestRate = (1000 + milliseconds - 1) / milliseconds;
        if (input.sampleRate < lowestRate)
            return rates("below", lowestRate) + " with a " + std::string(setting->name) + " of " +
                   std::to_string(milliseconds) + " ms";
    }
    return {};
}

std::span<const CatalogueClass> Catalogue()
{
    return kClasses;
}

const CatalogueClass* FindClass(std::string_view name)
{
    // The match is exact, upper and lower case included, and null means that no class has the
    // name.
    return FindRow(Catalogue(), &CatalogueClass::name, name);
}

const CatalogueClass* FindClass(const GUID& clsid)
{
    return FindRow(Catalogue(), &CatalogueClass::clsid, clsid);
}

} // namespace StandIn
