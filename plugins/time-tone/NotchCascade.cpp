#include "plugins/time-tone/NotchCascade.h"

#include "dsp/SampleAccess.h"

#include <algorithm>
#include <cmath>

namespace {

double WholeMilliseconds(i64 frame, i32 sampleRate)
{
    return std::floor(double(frame) * 1000.0 / sampleRate);
}

CIIRUnitBase Design(const NotchCascade::Settings& settings, i32 sampleRate)
{
    CIIRUnitBase section;
    section.Setup(sampleRate, settings.q, float(settings.frequencyHz), 0.0f, BiquadType::Notch);
    return section;
}

PreciseBiquad DesignPrecisely(const NotchCascade::Settings& settings, i32 sampleRate)
{
    return PreciseBiquad::Notch(sampleRate, settings.q, settings.frequencyHz);
}

/// Rounding moves a section's poles off its zeros. A notch narrower than that gap lets the tone through and makes the
/// cascade resonate beside it, or puts a pole outside the unit circle so that it grows without bound. The gain is that
/// of the cascade at its poles, which is 1 in an exact notch.
template <class Coefficients>
bool BlowsUp(const Coefficients& c, i32 stageCount, double greatestGain)
{
    // A cosine that rounds to 1 or -1 leaves a pole at about 1 or -1 that may lie just outside the circle. The estimate
    // below, made for a pair of complex poles, would read it as harmless.
    if (std::abs(c.b1) == 2.0)
        return true;
    const double a1 = double(c.a0Reciprocal) * c.a1;
    const double a2 = double(c.a0Reciprocal) * c.a2;
    const double poleCosine = -a1 / (1.0 + a2);
    if (!(std::abs(poleCosine) < 1.0 && a2 < 1.0))
        return true;
    // It would be 0 in an exact notch. The section's highest gain is its hypotenuse with 1.
    const double gainAtPoles =
        c.a0Reciprocal * (2.0 * poleCosine + c.b1) / ((1.0 - a2) * std::sqrt(1.0 - poleCosine * poleCosine));
    return std::pow(std::hypot(1.0, gainAtPoles), stageCount) > greatestGain;
}

// Gains of the whole cascade at its poles, as amplitude ratios.
constexpr double kFloatGreatestGain = 10.0;   // 20 dB: what the float sections have always been allowed.
constexpr double kDoubleGreatestGain = 1.122; // 1 dB: a notch as designed, within a decibel.

/// Whether the sections in floats, as they are designed everywhere else, make a stable cascade. Where they do they are
/// the design, even where doubles would notch more deeply.
bool FloatsHold(const NotchCascade::Settings& settings, i32 sampleRate)
{
    return !BlowsUp(Design(settings, sampleRate).Coefficients(), settings.stageCount, kFloatGreatestGain);
}

/// Doubles stand in only where they make the notch as designed.
bool DoublesHold(const NotchCascade::Settings& settings, i32 sampleRate)
{
    return !BlowsUp(DesignPrecisely(settings, sampleRate).GetCoefficients(), settings.stageCount, kDoubleGreatestGain);
}

} // namespace

bool NotchCascade::Settings::NotchAt(i32 sampleRate) const
{
    // No stream holds a tone at half its rate or above.
    return 2 * frequencyHz < sampleRate && (FloatsHold(*this, sampleRate) || DoublesHold(*this, sampleRate));
}

bool NotchCascade::Settings::Reaches(i64 frame, i32 sampleRate) const
{
    return WholeMilliseconds(frame, sampleRate) < durationMs + crossfadeMs;
}

NotchCascade::NotchCascade(const Settings& settings, u32 channels, i32 sampleRate)
    : m_settings(settings), m_channels(channels), m_sampleRate(sampleRate), m_dry(std::size_t(DelayFrames()) * channels)
{
    const std::size_t count = std::size_t(channels) * settings.stageCount;
    if (FloatsHold(settings, sampleRate))
        m_sections.assign(count, Design(settings, sampleRate));
    else
        m_preciseSections.assign(count, DesignPrecisely(settings, sampleRate));
}

void NotchCascade::ProcessBlock(std::span<std::byte> data, u32 format, u32 bytesPerSample, i64 firstFrame)
{
    m_scratch.resize(data.size() / bytesPerSample);
    for (std::size_t i = 0; i < m_scratch.size(); ++i)
        m_scratch[i] = ReadSampleAsFloat(format, data.data(), i * bytesPerSample);

    m_dry.insert(m_dry.end(), m_scratch.begin(), m_scratch.end());
    // Past the crossfade the sections' output is never heard again.
    if (m_settings.Reaches(firstFrame, m_sampleRate))
        Notch(m_scratch);
    MixInDry(m_scratch, m_dry, firstFrame);
    m_dry.erase(m_dry.begin(), m_dry.begin() + std::ssize(m_scratch));

    for (std::size_t i = 0; i < m_scratch.size(); ++i)
        WriteSampleFromFloat(format, data.data(), i * bytesPerSample, m_scratch[i]);
}

void NotchCascade::Notch(std::span<float> samples)
{
    for (std::size_t first = 0; first < m_sections.size(); first += m_channels)
        CIIRUnitBase::ProcessInterleaved(std::span(m_sections).subspan(first, m_channels), samples, m_channels);

    // Rounded to a float only once it has passed every stage.
    if (m_preciseSections.empty())
        return;
    for (u32 channel = 0; channel < m_channels; ++channel) {
        for (std::size_t i = channel; i < samples.size(); i += m_channels) {
            double sample = samples[i];
            for (std::size_t section = channel; section < m_preciseSections.size(); section += m_channels)
                sample = m_preciseSections[section].Process(sample);
            samples[i] = float(sample);
        }
    }
}

void NotchCascade::MixInDry(std::span<float> samples, std::span<const float> dry, i64 firstFrame) const
{
    i64 frame = firstFrame;
    for (std::size_t first = 0; first < samples.size(); first += m_channels, ++frame) {
        const double fadedMs = WholeMilliseconds(frame, m_sampleRate) - m_settings.durationMs;
        if (fadedMs < 0.0)
            continue;
        if (fadedMs >= m_settings.crossfadeMs) {
            std::ranges::copy(dry.subspan(first, samples.size() - first), &samples[first]);
            return;
        }
        const double share = float(fadedMs / m_settings.crossfadeMs);
        for (std::size_t i = first; i < first + m_channels; ++i)
            samples[i] = float(samples[i] * (1.0 - share) + share * dry[i]);
    }
}
