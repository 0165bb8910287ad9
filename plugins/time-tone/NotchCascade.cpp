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

/// The power gain of one notch section at the frequency whose cosine is x:
///     4 g^2 (x - z)^2 / (((1 + p2) x + p1)^2 + (1 - p2)^2 (1 - x^2)),  g = 1 / a0, z = -b1 / 2, p = a / a0.
/// Kept in this form, and not as two polynomials multiplied out, it keeps its precision beside a narrow notch, where
/// each bracket is a small difference of numbers near 1 or 2.
class NotchPower {
public:
    template <class Coefficients>
    explicit NotchPower(const Coefficients& c)
        : m_zero(-0.5 * c.b1), m_scale(4.0 * double(c.a0Reciprocal) * c.a0Reciprocal),
          m_p1(double(c.a0Reciprocal) * c.a1), m_p2(double(c.a0Reciprocal) * c.a2)
    {
    }

    double At(double x) const
    {
        const double gap = x - m_zero, pole = (1.0 + m_p2) * x + m_p1, width = 1.0 - m_p2;
        return m_scale * gap * gap / (pole * pole + width * width * ((1.0 - x) * (1.0 + x)));
    }

    /// Both poles inside the unit circle. A pole outside it gives the same shape of response, so the shape alone
    /// cannot tell.
    bool Stable() const { return m_p2 < 1.0 && 1.0 + m_p1 + m_p2 > 0.0 && 1.0 - m_p1 + m_p2 > 0.0; }

    /// Where the response turns fastest: the zero, and the roots, or the real part of the roots, of the denominator
    /// as a quadratic in x.
    void AddCentres(std::vector<double>& centres) const
    {
        centres.push_back(m_zero);
        const double a = 4.0 * m_p2, b = 2.0 * (1.0 + m_p2) * m_p1;
        const double c = m_p1 * m_p1 + (1.0 - m_p2) * (1.0 - m_p2);
        if (a == 0.0) {
            centres.push_back(-c / b);
            return;
        }
        const double middle = -b / (2.0 * a), discriminant = b * b - 4.0 * a * c;
        centres.push_back(middle);
        if (discriminant > 0.0) {
            centres.push_back(middle + std::sqrt(discriminant) / (2.0 * a));
            centres.push_back(middle - std::sqrt(discriminant) / (2.0 * a));
        }
    }

private:
    double m_zero, m_scale, m_p1, m_p2;
};

/// x to the power n, by squaring: no library function, so every build rounds alike.
double Power(double x, i32 n)
{
    double result = 1.0;
    for (; n > 0; n >>= 1, x *= x) {
        if (n & 1)
            result *= x;
    }
    return result;
}

// 1 dB, as a ratio of powers: 10^(1 / 10).
constexpr double kOneDecibel = 1.2589254117941673;
// -10 dB, as a power.
constexpr double kTakenOut = 0.1;

/// Compares the cascade of float sections with the designed one, in doubles, frequency by frequency. Below the floor
/// a tone counts as taken out: there the two cannot agree within a decibel, as rounding moves the float notch's zero
/// by a little.
class NotchComparison {
public:
    NotchComparison(const NotchCascade::Settings& settings, i32 sampleRate)
        : m_floats(Design(settings, sampleRate).Coefficients()),
          m_designed(DesignPrecisely(settings, sampleRate).GetCoefficients()), m_stages(settings.stageCount)
    {
    }

    bool FloatsStable() const { return m_floats.Stable(); }

    /// Whether the two agree within a decibel at every frequency. The cosine is sampled outwards from every centre of
    /// both responses, from far below a double's resolution near 1, in steps of 1 / (8 sqrt(stages)) of the distance
    /// from the centre. Each step is then at most that fraction of its distance from every root of the four quadratics
    /// that make up the two responses. The error in log power of the cascade bends by at most 8 stages / distance^2,
    /// so between two samples it can peak above them by no more than 1/64 of a neper, 0.07 dB, however narrow the
    /// notch. Where a response crosses the floor the error has a corner, and there it is sampled on both sides.
    bool Within() const
    {
        std::vector<double> centres;
        m_floats.AddCentres(centres);
        m_designed.AddCentres(centres);
        const double growth = 1.0 + 1.0 / (8.0 * std::sqrt(double(std::max(m_stages, 1))));
        if (!Agree(-1.0) || !Agree(1.0))
            return false;
        for (const double centre : centres) {
            if (!std::isfinite(centre))
                continue;
            for (const double side : {-1.0, 1.0}) {
                double previous = std::clamp(centre, -1.0, 1.0);
                if (!Agree(previous))
                    return false;
                for (double offset = 0x1p-60; offset < 4.0; offset *= growth) {
                    const double x = std::clamp(centre + side * offset, -1.0, 1.0);
                    if (x == previous)
                        continue;
                    if (!Agree(x) || !AgreeAtCorners(previous, x))
                        return false;
                    previous = x;
                }
            }
        }
        return true;
    }

private:
    double Level(const NotchPower& section, double x) const { return Power(section.At(x), m_stages); }

    bool Agree(double x) const
    {
        // Written so that a NaN disagrees.
        const double ours = std::max(Level(m_floats, x), kTakenOut),
                     designed = std::max(Level(m_designed, x), kTakenOut);
        return ours <= kOneDecibel * designed && designed <= kOneDecibel * ours;
    }

    /// Between two neighbouring samples each response crosses the floor at most once.
    bool AgreeAtCorners(double from, double to) const
    {
        for (const NotchPower* section : {&m_floats, &m_designed}) {
            const auto below = [&](double x) { return Level(*section, x) < kTakenOut; };
            const bool fromBelow = below(from);
            if (fromBelow == below(to))
                continue;
            double low = from, high = to;
            for (;;) {
                const double middle = low + 0.5 * (high - low);
                if (middle == low || middle == high)
                    break;
                (below(middle) == fromBelow ? low : high) = middle;
            }
            if (!Agree(low) || !Agree(high))
                return false;
        }
        return true;
    }

    NotchPower m_floats;
    NotchPower m_designed;
    i32 m_stages;
};

/// Whether the sections in floats, as they are designed everywhere else, neither grow nor ring.
bool FloatsStayBounded(const NotchCascade::Settings& settings, i32 sampleRate)
{
    return !BlowsUp(Design(settings, sampleRate).Coefficients(), settings.stageCount, kFloatGreatestGain);
}

/// Whether the sections in floats make the designed notch. Where they do they are the design, even where doubles would
/// notch more deeply.
bool FloatsMatchDesign(const NotchCascade::Settings& settings, i32 sampleRate)
{
    const NotchComparison comparison(settings, sampleRate);
    return comparison.FloatsStable() && comparison.Within();
}

/// Doubles stand in only where they make the notch as designed.
bool DoublesHold(const NotchCascade::Settings& settings, i32 sampleRate)
{
    return !BlowsUp(DesignPrecisely(settings, sampleRate).GetCoefficients(), settings.stageCount, kDoubleGreatestGain);
}

} // namespace

NotchPrecision NotchCascade::Settings::PrecisionAt(i32 sampleRate) const
{
    // No stream holds a tone at half its rate or above.
    if (2 * frequencyHz >= sampleRate)
        return NotchPrecision::None;
    const bool bounded = FloatsStayBounded(*this, sampleRate);
    if (bounded && FloatsMatchDesign(*this, sampleRate))
        return NotchPrecision::Floats;
    if (DoublesHold(*this, sampleRate))
        return NotchPrecision::Doubles;
    // With a Q so far from 1 that doubles fail too, floats that stay bounded still come nearer the design than the
    // untouched sound.
    return bounded ? NotchPrecision::Floats : NotchPrecision::None;
}

bool NotchCascade::Settings::Reaches(i64 frame, i32 sampleRate) const
{
    return WholeMilliseconds(frame, sampleRate) < durationMs + crossfadeMs;
}

NotchCascade::NotchCascade(const Settings& settings, NotchPrecision precision, u32 channels, i32 sampleRate)
    : m_settings(settings), m_channels(channels), m_sampleRate(sampleRate), m_dry(std::size_t(DelayFrames()) * channels)
{
    const std::size_t count = std::size_t(channels) * settings.stageCount;
    if (precision == NotchPrecision::Floats)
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
