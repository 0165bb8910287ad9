/*
 * Holds what the tests expect of each plugin class: its names, its kind and the type, default,
 * limits and traits of its settings. FactsOf picks a row by its short name, and the row's own
 * methods derive the rest from it. Key goes by name to the class list in StandIn for a setting's
 * GUID, so the names in both places must match. StoredSettings turns a row into the list of
 * settings that a saved state should hold. All callers share one constant table, which is built on
 * the first call.
 */
#include "tests/plugins/ClassTable.h"

#include <algorithm>
#include <limits>

namespace {

constexpr u32 kBoolean = 6, kInteger = 3, kDouble = 7;

// The traits are flags that a row may join with |, as Ratio of stretch-gauss does with
// kNaNIsMinimum and kKept.
constexpr u32 kDisabled = SettingFacts::kStartsDisabled, kReadOnly = SettingFacts::kStartsReadOnly,
              kNaNIsMinimum = SettingFacts::kNaNIsMinimum, kRefuses = SettingFacts::kRefusesOutliers,
              kKept = SettingFacts::kKeptBySetDefaults, kWriteOnly = SettingFacts::kWriteOnly;

// Marks a column as having no value, which differs from zero: B{0, 3} is a real range that starts
// at 0. A row that ends early leaves its remaining columns to the defaults of SettingFacts.
constexpr std::nullopt_t kNone = std::nullopt;
constexpr Bounds kSpeed{0.5, 2};
// The lower end is denorm_min because numeric_limits<float>::min() is the smallest normal value
// and would shut out the subnormal ones. Zero stays outside, and so does a double such as 1e39
// that is too large for a float.
constexpr Bounds kPositiveFloats{std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()};

} // namespace

// The table is a local static, so it is ready even when a static initialiser in another file asks
// for it, and references to its rows stay valid while the tests run. Limits and range are separate
// columns and one may be given without the other: Mode of bilingual has just a range, Q of
// time-tone just limits. A class without settings needs its empty braces only when a chunk
// follows, as in the vocal-cancel row. Short names must be unique, since a search stops at the
// first match.
const std::vector<ClassFacts>& ClassTable()
{
    using enum ClassKind;
    using B = Bounds;
    // clang-format off
    static const std::vector<ClassFacts> table = {
        //  setting              type      default change limits           range         step traits
        {"bilingual", u"Bilingual to monolingual", kFilter, {
            {"Mode",              kInteger, 0,     0x12,  kNone,           B{0, 3},      0}}},
        {"normalize", u"Audio normalization", kFilter, {
            {"Mode",              kBoolean, 1,     0x12},
            {"TargetPeak",        kDouble,  95,    0x10,  B{0, 100},       B{0, 100}},
            {"Gain",              kDouble,  100,   0x12,  B{0, 500},       B{0, 500},    0,   kReadOnly}}},
        {"level", u"Audio leveling", kFilter, {
            {"AutoAnalyze",       kBoolean, 1,     0x12},
            {"LevelMode",         kInteger, 2,     0x10,  kNone,           B{0, 2},      0},
            {"TargetLevel",       kDouble,  -3,    0x10,  B{-192, 0}},
            {"CompressorEnabled", kBoolean, 1,     0x10},
            {"AutoCompressor",    kBoolean, 1,     0x10},
            {"Ratio",             kDouble,  2,     0x10,  B{1, 10000},     kNone,        0,   kDisabled},
            {"Threshold",         kDouble,  -12,   0x10,  B{-192, 0},      kNone,        0,   kDisabled},
            {"Attack",            kDouble,  200,   0x10,  B{1, 5000},      kNone,        0,   kDisabled},
            {"Release",           kDouble,  1000,  0x10,  B{1, 5000},      kNone,        0,   kDisabled},
            {"RmsWindow",         kInteger, 100,   0x10,  B{0, 10000},     kNone,        0,   kDisabled},
            {"Gain",              kDouble,  1,     0x10,  B{0, 10000}}}},
        {"fade-in", u"Audio fade-in", kFilter, {
            {"FadeLength",        kInteger, 0,     0x12,  B{0, 60000},     B{0, 60000},  1},
            {"CurveExponent",     kDouble,  1,     0x10,  B{0, 10},        B{0, 10}}}},
        {"fade-out", u"Audio fade-out", kFilter, {
            {"FadeLength",        kInteger, 0,     0x10,  B{0, 60000},     B{0, 60000},  1},
            {"CurveExponent",     kDouble,  1,     0x10,  B{0, 10},        B{0, 10}}}},
        {"gate", u"Noise gate", kFilter, {
            {"Threshold",         kDouble,  1,     0x12,  B{0, 100},       B{0, 100}},
            {"HoldTime",          kDouble,  10,    0x10,  B{0, 10000},     B{0, 10000}}}},
        {"denoise", u"Audio noise reduction", kFilter, {
            {"AutoNoiseSearch",   kBoolean, 1,     kNone},
            {"QuietLevel",        kDouble,  1,     kNone, B{0, 10}},
            {"Threshold",         kInteger, 4,     0x10,  B{1, 15},        B{1, 15},     1}}},
        {"dc-offset", u"Audio DC offset", kFilter, {
            {"AutoOffset",        kBoolean, 1,     0x12},
            {"Mode",              kInteger, 1,     0x12,  kNone,           B{0, 1},      0},
            {"CutoffFrequency",   kInteger, 10,    0x10,  B{1, 20},        kNone,        0,   kDisabled},
            {"Offset",            kDouble,  0,     0x12,  B{-1, 1},        kNone,        0,   kReadOnly}}},
        {"stretch-gauss", u"Gauss-window time streching", kFilter, {
            {"Preset",            kInteger, 0,     0x10,  B{0, 3},         B{0, 3},      1,   kRefuses},
            {"Ratio",             kDouble,  1,     0x12,  kSpeed,          kSpeed,       0,   kNaNIsMinimum | kKept},
            {"InverseRatio",      kDouble,  1,     0x12,  kSpeed,          kSpeed,       0,   kWriteOnly},
            {"WindowLength",      kInteger, 600,   0x10,  B{50, 2000},     B{50, 2000},  1,   kReadOnly},
            {"HopLength",         kInteger, 200,   0x10,  B{10, 1000},     B{10, 1000},  1,   kReadOnly},
            {"Gain",              kDouble,  1.5,   0x10,  B{0, 3},         B{0, 3},      0,   kNaNIsMinimum}}},
        {"stretch-overlap", u"Time stretching using overlap", kFilter, {
            {"Ratio",             kDouble,  1,     0x12,  kSpeed,          kSpeed,       0,   kNaNIsMinimum}}},
        {"stretch-wsola", u"WSOLA (Waveform Similarity Overlap Add) time stretching", kFilter, {
            {"Tempo",             kDouble,  1,     0x12,  kSpeed,          kSpeed,       0,   kNaNIsMinimum}}},
        {"time-tone", u"Time tone reduction", kFilter, {
            {"StageCount",        kInteger, 10,    0x12,  B{0, 100},       B{0, 100},    1},
            {"Duration",          kInteger, 2000,  0x10,  B{0, 10000},     B{0, 10000},  1},
            {"CrossfadeLength",   kInteger, 1000,  0x10,  B{0, 10000},     B{0, 10000},  1},
            {"Frequency",         kInteger, 1000,  0x10,  B{1, 8000},      B{1, 8000},   1},
            {"Q",                 kDouble,  10,    0x10,  kPositiveFloats, kNone,        0,   kRefuses | kKept}}},
        {"time-tone-obsolete", u"Time tone reduction (Obsolete)", kWaveEffect, {
            {"StageCount",        kInteger, 10,    1,     B{0, 100},       B{0, 100},    1},
            {"Duration",          kInteger, 2000,  1,     B{0, 10000},     B{0, 10000},  1},
            {"CrossfadeLength",   kInteger, 1000,  1,     B{0, 10000},     B{0, 10000},  1},
            {"Frequency",         kInteger, 1000,  1,     B{1, 8000},      B{1, 8000},   1}}},
        {"add", u"Additive synthesis", kBlendEffect},
        {"crossfade", u"Crossfade", kBlendEffect, {
            {"FadeOutCurve",      kDouble,  1,     1,     B{0, 10},        kNone,        0,   kNaNIsMinimum},
            {"FadeInCurve",       kDouble,  1,     1,     B{0, 10},        kNone,        0,   kNaNIsMinimum}}},
        {"fade-out-in", u"Fade-out/in", kBlendEffect, {
            {"Gap",               kDouble,  0.1,   3,     B{0, 10},        kNone,        0,   kNaNIsMinimum},
            {"FadeOutCurve",      kDouble,  1,     1,     B{0, 10},        kNone,        0,   kNaNIsMinimum},
            {"FadeInCurve",       kDouble,  1,     1,     B{0, 10},        kNone,        0,   kNaNIsMinimum}}},
        {"pitch", u"Pitch shift", kFilter, {
            {"Pitch",             kDouble,  0,     0x12,  B{-36, 36},      B{-36, 36},   0,   kNaNIsMinimum}}},
        {"vocal-cancel", u"Vocal canceller", kWaveEffect, {}, CHUNK_UserData_Standard},
    };
    // clang-format on
    return table;
}

const ClassFacts& FactsOf(std::string_view name)
{
    // The result of the search is dereferenced directly, so the name must be that of a row, spelt
    // exactly: "pitch", not the title "Pitch shift". The reference points into the shared table.
    return *std::ranges::find(ClassTable(), name, &ClassFacts::name);
}

const GUID& ClassFacts::Key(const SettingFacts& setting) const
{
    // Both lookups are dereferenced without a test for null. The setting therefore has to belong
    // to this class, and a row added to the table needs its counterpart in the StandIn list first.
    return StandIn::FindClass(name)->FindSetting(setting.name)->key;
}

// Returns copies, so a caller may change the list without touching the table. For stretch-gauss it
// has six entries: Enabled and the five of its six settings that are not write-only. For add it is
// empty.
std::vector<SettingFacts> ClassFacts::StoredSettings() const
{
    std::vector<SettingFacts> stored;
    // Filters alone have this switch, and the table does not list it, so it is put in here, ahead
    // of the settings in their table order.
    if (kind == ClassKind::kFilter)
        stored.push_back({.name = "Enabled", .type = kBoolean, .initial = 1, .change = 0x12, .traits = kKept});
    // Only write-only settings drop out, such as InverseRatio of stretch-gauss. Settings that
    // start read-only or disabled are kept, so Gain of normalize is in the list.
    std::ranges::copy_if(settings, std::back_inserter(stored), [](const auto& s) { return !s.Has(kWriteOnly); });
    return stored;
}
