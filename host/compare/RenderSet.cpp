/*
 * Synthesizes a sweep and a noise clip for each channel layout and sample rate, combines them with
 * a table of classes and settings, and renders one such case at a time. The order in which
 * RenderSet lists the cases numbers the output files. Render copies the clip when the step names
 * no class; otherwise it creates and configures an object, then pulls the result through it as a
 * filter or hands it blocks as an effect. A mistake in the table throws, while a failing object is
 * recorded in the result.
 */
#include "host/compare/RenderSet.h"

#include "host/Catalogue.h"
#include "host/ClipSource.h"
#include "host/Effects.h"
#include "host/Reader.h"
#include "qrw/Effect.h"

#include <cstdio>
#include <stdexcept>

namespace StandIn::Compare {

namespace {

// The block size for filters and effects alike. At 8000 Hz a clip of 8000 frames reaches an effect
// as blocks of 4096 and 3904 frames.
constexpr i32 kBlockFrames = 4096;

// Each class with its defaults first. The ranges are the classes' own; the values sit at their edges, or ask for the
// longest and busiest paths through the kernels.
const std::vector<Step> kSteps = {
    {"bilingual"},
    {"bilingual", {{"Mode", 1}}},
    {"bilingual", {{"Mode", 3}}},
    {"normalize"},
    {"normalize", {{"TargetPeak", 100}}},
    {"normalize", {{"Mode", 0}, {"Gain", 500}}},
    {"level"},
    {"level", {{"LevelMode", 0}, {"TargetLevel", 0}, {"Ratio", 10}, {"Threshold", -40}, {"Attack", 1}, {"Release", 5}}},
    {"level", {{"LevelMode", 1}, {"Ratio", 1}, {"RmsWindow", 10000}}},
    {"level", {{"AutoAnalyze", 0}, {"Gain", 4}, {"AutoCompressor", 0}, {"Ratio", 10000}, {"Threshold", -6}}},
    {"fade-in"},
    {"fade-in", {{"FadeLength", 1000}, {"CurveExponent", 0.3}}},
    {"fade-in", {{"FadeLength", 400}, {"CurveExponent", 10}}},
    {"fade-out"},
    {"fade-out", {{"FadeLength", 1000}, {"CurveExponent", 0.3}}},
    {"fade-out", {{"FadeLength", 400}, {"CurveExponent", 10}}},
    {"gate"},
    {"gate", {{"Threshold", 20}, {"HoldTime", 0}}},
    {"gate", {{"Threshold", 50}, {"HoldTime", 2}}},
    {"denoise"},
    {"denoise", {{"QuietLevel", 10}, {"Threshold", 15}}},
    {"denoise", {{"QuietLevel", 2}, {"Threshold", 1}}},
    {"dc-offset"},
    {"dc-offset", {{"Mode", 0}, {"CutoffFrequency", 20}}},
    {"dc-offset", {{"AutoOffset", 0}, {"Offset", -0.5}}},
    {"stretch-gauss"},
    {"stretch-gauss", {{"Ratio", 0.5}}},
    {"stretch-gauss", {{"Preset", 3}, {"Ratio", 2}, {"WindowLength", 50}, {"HopLength", 10}, {"Gain", 3}}},
    {"stretch-gauss", {{"Preset", 2}, {"Ratio", 1.37}}},
    {"stretch-overlap"},
    {"stretch-overlap", {{"Ratio", 0.5}}},
    {"stretch-overlap", {{"Ratio", 2}}},
    {"stretch-overlap", {{"Ratio", 1.37}}},
    {"stretch-wsola"},
    {"stretch-wsola", {{"Tempo", 0.5}}},
    {"stretch-wsola", {{"Tempo", 2}}},
    {"stretch-wsola", {{"Tempo", 1.37}}},
    {"pitch"},
    {"pitch", {{"Pitch", 5.5}}},
    {"pitch", {{"Pitch", -36}}},
    {"pitch", {{"Pitch", 36}}},
    {"time-tone"},
    {"time-tone", {{"Frequency", 440}, {"Q", 0.5}, {"StageCount", 100}, {"Duration", 10000}, {"CrossfadeLength", 0}}},
    {"time-tone", {{"Frequency", 3000}, {"Q", 50}, {"StageCount", 1}, {"Duration", 300}, {"CrossfadeLength", 300}}},
    {"time-tone-obsolete"},
    {"add"},
    {"crossfade"},
    {"crossfade", {{"FadeOutCurve", 10}, {"FadeInCurve", 0}}},
    {"crossfade", {{"FadeOutCurve", 0.1}, {"FadeInCurve", 3}}},
    {"fade-out-in"},
    {"fade-out-in", {{"Gap", 10}}},
    {"fade-out-in", {{"Gap", 0}, {"FadeOutCurve", 0.2}, {"FadeInCurve", 7}}},
    {"vocal-cancel"},
};

// The clips are made with additions, multiplications and divisions only, which round alike everywhere, and with a
// generator of our own: a system's sin or rand would make each build's input differ.

/// A linear congruential generator, in [-1, 1).
class Noise {
public:
    explicit Noise(u64 seed) : m_state(seed) {}

    double Next()
    {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        // The upper half is taken because the low bits of such a generator repeat soon. Read as
        // signed and scaled by 2^-31, 0x80000000 gives -1 and 0x7FFFFFFF just under 1.
        return double(i32(u32(m_state >> 32))) * 0x1p-31;
    }

private:
    u64 m_state;
};

/// sin(2 pi turns), for turns of 0 or more, from its Taylor series over a quarter turn.
double SineOfTurns(double turns)
{
    // Keeps the fraction of a turn, moves it into -0.5..0.5 and folds it to within a quarter turn
    // of 0, where the sine is the same: 3.7 turns become 0.7, then -0.3, then -0.2.
    double x = turns - double(i64(turns));
    if (x >= 0.5)
        x -= 1.0;
    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;
    const double t = 6.283185307179586 * x, t2 = t * t;
    double series = 1.0;
    // Evaluated from the innermost term outwards. The highest term is t^17 / 17!, and with t at
    // most pi / 2 in size the first one left out stays below 1e-13.
    for (int n = 16; n >= 2; n -= 2)
        series = 1.0 - t2 / double(n * (n + 1)) * series;
    return t * series;
}

constexpr double kSeconds = 1.0;
/// Long enough, at every rate, for the noise search's quiet stretch.
constexpr double kQuietSeconds = 0.35;
constexpr double kQuietLevel = 0.002;
constexpr double kOffset = 0.004;

/// Faint hiss, then a sweep from 30 Hz to near the top of the band; each channel a little quieter and later.
double Sweep(i64 frame, i64 quietFrames, i32 rate, int channel, Noise& noise)
{
    // Drawn before the branch, so the generator advances once per frame in both stretches.
    const double hiss = kQuietLevel * noise.Next();
    if (frame < quietFrames)
        return kOffset + hiss;
    const double n = double(frame - quietFrames), seconds = kSeconds - kQuietSeconds;
    const double low = 30.0, high = 0.45 * rate;
    // The phase is the integral of a frequency that rises linearly from low to high over the
    // remaining 0.65 s; at 48000 Hz it ends near 21600 Hz. Each channel is shifted by a further
    // eighth of a turn.
    const double turns = low * n / rate + (high - low) * n * n / (2.0 * rate * rate * seconds) + channel / 8.0;
    return kOffset + hiss + (0.6 - 0.07 * channel) * SineOfTurns(turns);
}

/// Faint hiss, then bursts of loud noise, 60 ms in every 100 ms, with a soft hiss between.
double Bursts(i64 frame, i64 quietFrames, i32 rate, int, Noise& noise)
{
    const double value = noise.Next();
    if (frame < quietFrames)
        return kOffset + kQuietLevel * value;
    // At 8000 Hz a period is 800 frames, of which the first 480 are loud. The comparison stays in
    // integers, so no rounding moves the edge.
    const i64 period = rate / 10, inPeriod = (frame - quietFrames) % period;
    return kOffset + (inPeriod * 10 < period * 6 ? 0.7 : 0.01) * value;
}

using Signal = double (*)(i64 frame, i64 quietFrames, i32 rate, int channel, Noise& noise);

std::shared_ptr<MemoryClip> Generate(Signal signal, u32 channelMask, i32 rate)
{
    const i64 frames = i64(kSeconds * rate), quietFrames = i64(kQuietSeconds * rate);
    auto clip = std::make_shared<MemoryClip>(std::vector<float>(), channelMask, rate);
    const int channels = clip->Channels();
    clip->samples.resize(std::size_t(frames * channels));
    for (int channel = 0; channel < channels; ++channel) {
        // Each channel starts a generator with its own seed, so its samples do not depend on how
        // many channels there are: channel 0 is the same in the mono, stereo and 5.1 clips of one
        // rate.
        Noise noise(u64(channel + 1) * 0x9E3779B97F4A7C15u);
        for (i64 frame = 0; frame < frames; ++frame)
            clip->At(frame, channel) = float(signal(frame, quietFrames, rate, channel, noise));
    }
    return clip;
}

// Throws for an unknown name, since that is a mistake in kSteps and not a result to compare.
const CatalogueClass& ClassOf(const Step& step)
{
    const CatalogueClass* found = FindClass(step.className);
    if (!found)
        throw std::logic_error("no class is named " + std::string(step.className));
    return *found;
}

HRESULT Configure(IQRW_Interface& object, const Step& step)
{
    for (const auto& [name, value] : step.values) {
        const CatalogueSetting* setting = ClassOf(step).FindSetting(name);
        if (!setting)
            throw std::logic_error(step.Text() + " names no setting of the class");
        // The object itself tells the setting's type. The table holds only doubles, so for any
        // other type the value is sent as an i32, with a fraction cut off.
        QRWCPP_SETTINGDATADESC descriptor{};
        QRW_RETURN_IF_FAILED(object.GetSettingDescriptor(&setting->key, &descriptor));
        if (descriptor.type == QRW_SETTINGTYPE_DOUBLE) {
            QRW_RETURN_IF_FAILED(object.SetSettingData(&setting->key, &value, sizeof value));
        } else {
            const i32 whole = i32(value);
            QRW_RETURN_IF_FAILED(object.SetSettingData(&setting->key, &whole, sizeof whole));
        }
    }
    return S_OK;
}

HRESULT RenderFilter(Host& host, IQRW_Filter& filter, const Case& one, Rendered& out)
{
    const auto source = Make<ClipSource>(host, one.clip);
    QRW_RETURN_IF_FAILED(filter.SetInputObject(0, source.Get()));
    // Declared before the reader, so the run outlasts it.
    const ProcessingRun run(filter);
    QRW_RETURN_IF_FAILED(run.Result());
    Reader reader(host, filter, {.blockFrames = kBlockFrames});
    QRW_RETURN_IF_FAILED(reader.Negotiate());
    out.type = reader.Type();
    // Sized from the negotiated type, not from the clip, so that a filter may answer with another
    // length or layout. Negotiate must therefore come first.
    out.samples.resize(std::size_t(out.type.frameCount * ChannelCount(out.type.channelMask)));
    return reader.Read(out.samples);
}

/// In blocks, as an editor calls an effect, each block told where it lies in the whole.
HRESULT RenderEffect(Host& host, IQRW_Interface& effect, const Case& one, Rendered& out)
{
    out.type = one.clip->Type();
    // The effect writes into this copy; the clip itself is shared with other cases and must stay
    // as generated.
    out.samples = one.clip->samples;
    std::vector<float> other = one.other->samples;
    Ref<IQRW_Effect_WaveBlendEffect> blend;
    Ref<IQRW_Effect_WaveEffect> wave;
    // A blend is tried first and the wave interface only when there is none, so the loop finds
    // exactly one of the two. An object with neither fails here.
    if (FAILED(blend.Query(effect)))
        QRW_RETURN_IF_FAILED(wave.Query(effect));

    const i64 frames = one.clip->Frames(), channels = one.clip->Channels();
    for (i64 start = 0; start < frames; start += kBlockFrames) {
        const i64 length = std::min<i64>(kBlockFrames, frames - start);
        const QRW_AUDIOMEDIATYPE block = BlockOf(out.type, start, length);
        // Samples are interleaved, so frame offsets are multiplied by the channel count: in stereo
        // the second block starts at sample 8192.
        const auto samples =
            std::span(out.samples).subspan(std::size_t(start * channels), std::size_t(length * channels));
        if (blend) {
            const auto b = std::span(other).subspan(std::size_t(start * channels), samples.size());
            const auto [startPos, endPos] = PositionsOf(block, frames);
            QRW_RETURN_IF_FAILED(Blend(host, *blend, startPos, endPos, block, samples, b, samples));
        } else {
            QRW_RETURN_IF_FAILED(Apply(host, *wave, block, samples));
        }
    }
    return S_OK;
}

} // namespace

std::string Step::Text() const
{
    if (className.empty())
        return "input";
    std::string text(className);
    // A colon precedes the first value and commas the later ones, as in normalize:Mode=0,Gain=500.
    char separator = ':';
    for (const auto& [setting, value] : values) {
        char number[32];
        std::snprintf(number, sizeof number, "=%g", value);
        text.append(1, separator).append(setting).append(number);
        separator = ',';
    }
    return text;
}

std::vector<Case> RenderSet()
{
    // A class added to the catalogue without a row in kSteps stops the tool before anything is
    // rendered.
    for (const CatalogueClass& known : Catalogue()) {
        if (std::ranges::find(kSteps, known.name, &Step::className) == kSteps.end())
            throw std::logic_error("the render set leaves out " + std::string(known.name));
    }

    struct Layout {
        std::string_view name;
        u32 channelMask;
    };
    constexpr Layout kLayouts[] = {{"mono", QRW_CHANNELS_MONO}, {"stereo", QRW_CHANNELS_STEREO}, {"5.1", 0x8000003F}};
    constexpr i32 kRates[] = {8000, 44100, 48000, 192000};

    struct Pair {
        std::string name;
        std::shared_ptr<MemoryClip> sweep, bursts;
    };
    std::vector<Pair> pairs;
    for (const Layout& layout : kLayouts) {
        for (const i32 rate : kRates) {
            pairs.push_back({std::string(layout.name) + " " + std::to_string(rate) + " Hz",
                             Generate(Sweep, layout.channelMask, rate), Generate(Bursts, layout.channelMask, rate)});
        }
    }

    // The inputs come first, to show that every build made the same ones.
    std::vector<Case> cases;
    for (const Pair& pair : pairs) {
        // An empty step has no class name, so Text gives "input" and Render copies the clip. The
        // second clip stays null, as no effect will run.
        cases.push_back({{}, "sweep, " + pair.name, pair.sweep});
        cases.push_back({{}, "noise, " + pair.name, pair.bursts});
    }
    // 53 steps over 24 clips, after the 24 inputs, make 1296 cases. A step inserted here shifts
    // the file numbers after it, so two folders compare only if they come from the same list.
    // CompareAll also needs a step's clips to stay together.
    for (const Step& step : kSteps) {
        for (const Pair& pair : pairs) {
            cases.push_back({step, "sweep, " + pair.name, pair.sweep, pair.bursts});
            cases.push_back({step, "noise, " + pair.name, pair.bursts, pair.sweep});
        }
    }
    return cases;
}

Rendered Render(Host& host, const LoadedModule& module, const Case& one)
{
    Rendered out;
    if (one.step.className.empty())
        return {S_OK, one.clip->Type(), one.clip->samples};
    // A lambda, so that the macro's early returns land in out.result and still reach the clearing
    // below.
    out.result = [&] {
        Ref<IQRW_Interface> object;
        QRW_RETURN_IF_FAILED(module.Create(ClassOf(one.step).clsid, object));
        QRW_RETURN_IF_FAILED(Configure(*object, one.step));
        if (Ref<IQRW_Filter> filter; SUCCEEDED(filter.Query(*object)))
            return RenderFilter(host, *filter, one, out);
        return RenderEffect(host, *object, one, out);
    }();
    // A render that fails midway may already have set its type and samples. Clearing them gives
    // each failure a zero layout, rate and length in the manifest and an empty raw file, however
    // far it got.
    if (FAILED(out.result)) {
        out.type = {};
        out.samples.clear();
    }
    return out;
}

} // namespace StandIn::Compare
