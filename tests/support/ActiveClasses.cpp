#include "tests/support/ActiveClasses.h"

#include <cmath>
#include <numbers>

namespace {

bool HoldsDouble(IQRW_Interface& object, const GUID& key)
{
    return Describe(object, key).type == QRW_SETTINGTYPE_DOUBLE;
}

} // namespace

double GetNumber(IQRW_Interface& object, const GUID& key)
{
    return HoldsDouble(object, key) ? GetSetting<double>(object, key) : GetSetting<i32>(object, key);
}

HRESULT SetNumber(IQRW_Interface& object, const GUID& key, double value)
{
    return HoldsDouble(object, key) ? SetSetting(object, key, value) : SetSetting(object, key, i32(value));
}

HRESULT ActiveClass::Configure(IQRW_Interface& object) const
{
    for (const auto& [setting, value] : values)
        QRW_RETURN_IF_FAILED(SetNumber(object, Class().FindSetting(setting)->key, value));
    return S_OK;
}

std::vector<ActiveClass> ActiveClassTest::ActiveClasses() const
{
    using enum ClassKind;
    std::vector<ActiveClass> classes = {
        {"bilingual", {{"Mode", 3}}},
        {"normalize", {{"TargetPeak", 80}}},
        {"normalize/fixed", {{"Mode", 0}, {"Gain", 50}}},
        {"level", {{"TargetLevel", -6}}},
        {"level/peak", {{"LevelMode", 0}}},
        {"level/manual", {{"AutoAnalyze", 0}, {"Gain", 1.5}, {"AutoCompressor", 0}, {"Ratio", 4}, {"Attack", 5}}},
        {"fade-in", {{"FadeLength", 100}, {"CurveExponent", 2}}},
        {"fade-out", {{"FadeLength", 100}, {"CurveExponent", 0.5}}},
        {"gate", {{"Threshold", 2}, {"HoldTime", 5}}},
        {"denoise", {{"Threshold", 6}}},
        {"dc-offset"},
        {"dc-offset/manual", {{"AutoOffset", 0}, {"Offset", 0.125}}},
        {"dc-offset/high-pass", {{"Mode", 0}, {"CutoffFrequency", 15}}},
        {"stretch-gauss", {{"Preset", 2}, {"Ratio", 1.25}}},
        {"stretch-overlap", {{"Ratio", 0.8}}},
        {"stretch-wsola", {{"Tempo", 1.25}}},
        {"time-tone", {{"StageCount", 3}, {"Duration", 100}, {"CrossfadeLength", 50}, {"Q", 5}}},
        {"time-tone-obsolete", {{"Frequency", 880}}, kWaveEffect},
        {"add", {}, kBlendEffect},
        {"crossfade", {{"FadeOutCurve", 2}, {"FadeInCurve", 0.5}}, kBlendEffect},
        {"fade-out-in", {{"Gap", 0.25}, {"FadeInCurve", 2}}, kBlendEffect},
        {"pitch", {{"Pitch", 3}}},
        {"vocal-cancel", {}, kWaveEffect},
    };
    std::erase_if(classes, [&](const ActiveClass& active) {
        Ref<IQRW_Interface> object;
        return FAILED(module.Create(active.Clsid(), object));
    });
    return classes;
}

std::vector<ActiveClass> ActiveClassTest::ActiveFilters() const
{
    auto classes = ActiveClasses();
    std::erase_if(classes, [](const ActiveClass& active) { return active.kind != ClassKind::kFilter; });
    return classes;
}

MemoryClip BusyClip(Layout layout, i64 frames)
{
    const MemoryClip hiss = Noise(layout, frames, 0.004);
    return Generate(layout, frames, [&](i64 frame, int channel) {
        const double phase = 2 * std::numbers::pi * (channel + 1) * double(frame) / 96;
        return 0.002 + hiss.At(frame, channel) + (frame < 3000 ? 0.0 : 0.5 * std::sin(phase));
    });
}
