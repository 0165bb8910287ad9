/*
 * Keeps a table of classes with working settings, and the helpers that turn a row into a
 * configured object, a test name and a run. A row holds its values as doubles under setting names;
 * Configure finds the key in the catalogue, and SetNumber converts the value to the type that the
 * object itself reports. BusyClip supplies input with quiet and loud parts, and RunEffect finds
 * out by query how an effect has to be called.
 */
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
    // The cast drops any fraction, so 2.7 would be stored as 2 in an integer setting.
    return HoldsDouble(object, key) ? SetSetting(object, key, value) : SetSetting(object, key, i32(value));
}

HRESULT ActiveClass::Configure(IQRW_Interface& object) const
{
    // Values go in by the order of the row, and the first failure ends the loop with the earlier
    // ones already set. A name must be in the class's catalogue entry, because the lookup is
    // dereferenced at once.
    for (const auto& [setting, value] : values)
        QRW_RETURN_IF_FAILED(SetNumber(object, Class().FindSetting(setting)->key, value));
    return S_OK;
}

std::vector<ActiveClass> ActiveClasses()
{
    using enum ClassKind;
    // The part before the slash must be a catalogue name: "level/manual" is looked up as "level".
    // A row without a kind is a filter, and one without values runs on the class's defaults.
    return {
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
}

std::vector<ActiveClass> ActiveFilters()
{
    auto classes = ActiveClasses();
    std::erase_if(classes, [](const ActiveClass& active) { return active.kind != ClassKind::kFilter; });
    return classes;
}

std::string TestName(std::string_view name)
{
    std::string text(name);
    // GoogleTest takes only letters, digits and underscores here: "dc-offset/high-pass" becomes
    // "dc_offset_high_pass".
    std::ranges::replace_if(
        text, [](char c) { return c == '-' || c == '/'; }, '_');
    return text;
}

MemoryClip BusyClip(Layout layout, i64 frames)
{
    const MemoryClip hiss = Noise(layout, frames, 0.004);
    return Generate(layout, frames, [&](i64 frame, int channel) {
        // The period is 96 frames in channel 0 and 48 in channel 1, so the channels differ and
        // their difference is not silent.
        const double phase = 2 * std::numbers::pi * (channel + 1) * double(frame) / 96;
        return 0.002 + hiss.At(frame, channel) + (frame < 3000 ? 0.0 : 0.5 * std::sin(phase));
    });
}

HRESULT EachActiveClass::RunEffect(IQRW_Interface& effect, MemoryClip& clip)
{
    // A failed query just means that the object is no blend; the wave query below has to succeed.
    if (Ref<IQRW_Effect_WaveBlendEffect> blend; SUCCEEDED(blend.Query(effect))) {
        MemoryClip noise = Noise({clip.channelMask, clip.sampleRate}, clip.Frames());
        return StandIn::Blend(host, *blend, 0.0, 1.0, clip.Type(), clip.samples, noise.samples, clip.samples);
    }
    Ref<IQRW_Effect_WaveEffect> wave;
    QRW_RETURN_IF_FAILED(wave.Query(effect));
    const HRESULT result = StandIn::Apply(host, *wave, clip.Type(), clip.samples);
    // The exemption is tied to the name, so E_NOTIMPL from another class still comes back as a
    // failure.
    return result == E_NOTIMPL && active.name == "time-tone-obsolete" ? S_OK : result;
}
