#include "dsp/Biquad.h"
#include "tests/dsp/Signals.h"

#include <complex>

namespace {

constexpr i32 kRate = 48000;

CIIRUnitBase Designed(BiquadType type, float frequencyHz, float q = 2.0f, float gainDb = 6.0f)
{
    CIIRUnitBase section;
    section.Setup(kRate, q, frequencyHz, gainDb, type);
    return section;
}

/// The magnitude of the impulse response's Fourier transform.
double GainAt(CIIRUnitBase section, double frequencyHz)
{
    Samples response(2000);
    response[0] = 1.0f;
    section.Process(response, response);
    std::complex<double> sum;
    for (std::size_t i = 0; i < response.size(); ++i)
        sum += double(response[i]) * std::polar(1.0, -kTurn * frequencyHz / kRate * double(i));
    return std::abs(sum);
}

Samples DifferenceEquation(const BiquadCoefficients& c, const Samples& input)
{
    Samples output;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (const double x : input) {
        output.push_back(float((c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2) * c.a0Reciprocal));
        x2 = std::exchange(x1, x);
        y2 = std::exchange(y1, ToFloat(output.back()));
    }
    return output;
}

} // namespace

TEST(Biquad, EachTypeHasItsGainsAtBothEndsAndAtTheCentre)
{
    const double q = 2.0;
    const double a = std::pow(10.0, 6.0 / 20.0); // Peaks and shelves reach its square.
    const struct {
        BiquadType type;
        double low, centre, high;
    } cases[] = {
        {BiquadType::LowPass, 1, q, 0},
        {BiquadType::HighPass, 0, q, 1},
        {BiquadType::BandPassPeakQ, 0, q, 0},
        {BiquadType::BandPass, 0, 1, 0},
        {BiquadType::Notch, 1, 0, 1},
        {BiquadType::AllPass, 1, 1, 1},
        {BiquadType::Peaking, 1, a * a, 1},
        {BiquadType::PeakingAlias, 1, a * a, 1},
        {BiquadType::LowShelf, a * a, a, 1},
        {BiquadType::HighShelf, 1, a, a * a},
        {BiquadType(10), 1, 1, 1},
    };
    for (const auto& [type, low, centre, high] : cases) {
        SCOPED_TRACE(u32(type));
        const CIIRUnitBase section = Designed(type, 3000.0f);
        EXPECT_NEAR(GainAt(section, 0), low, 1e-4);
        EXPECT_NEAR(GainAt(section, 3000), centre, 1e-4);
        EXPECT_NEAR(GainAt(section, kRate / 2), high, 1e-4);
    }
}

TEST(Biquad, ALowHighPassIsDesignedFromTheRoundedCosine)
{
    // At 10 Hz the cosine, 1 - 8.57e-7, lies 14.4 floats below 1.
    const BiquadCoefficients c = Designed(BiquadType::HighPass, 10.0f, 0.74f).Coefficients();
    const double cosine = 1.0 - 14 * 0x1p-24;
    const double alpha = ToFloat(ToFloat(std::sin(ToFloat(kTurn * 10 / kRate))) / (2.0 * 0.74f));
    EXPECT_TRUE(SameBits(Samples{c.b0, c.b1, c.b2, c.a1, c.a2, c.a0Reciprocal},
                         Samples{float((1 + cosine) / 2), float(-1 - cosine), float((1 + cosine) / 2),
                                 float(-2 * cosine), float(1 - alpha), float(1 / ToFloat(1 + alpha))}));
}

TEST(Biquad, CoefficientsThatTheFormulasShareAreEqualToTheLastBit)
{
    // At 0 dB the gain factor is exactly 1, so the peak and the shelves have equal zeros and poles.
    using Pairs = std::pair<Samples, Samples> (*)(const BiquadCoefficients&);
    const Pairs neutral = [](const BiquadCoefficients& c) {
        return std::pair{Samples{c.a0Reciprocal, c.a1, c.a2}, Samples{float(1.0 / c.b0), c.b1, c.b2}};
    };
    const Pairs halfAndWhole = [](const BiquadCoefficients& c) {
        return std::pair{Samples{c.b2, 2 * c.b0}, Samples{c.b0, c.b1}};
    };
    const Pairs opposite = [](const BiquadCoefficients& c) {
        return std::pair{Samples{c.b1, c.b2}, Samples{0.0f, -c.b0}};
    };
    const struct {
        BiquadType type;
        float gainDb;
        Pairs equal;
        bool passesThrough = false;
    } cases[] = {
        {BiquadType::LowPass, 6, halfAndWhole},
        {BiquadType::BandPassPeakQ, 6, opposite},
        {BiquadType::BandPass, 6, opposite},
        {BiquadType::Notch, 6,
         [](const BiquadCoefficients& c) {
             return std::pair{Samples{c.b0, c.b1, c.b2}, Samples{1.0f, c.a1, 1.0f}};
         }},
        {BiquadType::AllPass, 6,
         [](const BiquadCoefficients& c) {
             return std::pair{Samples{c.b0, c.b1, c.a0Reciprocal}, Samples{c.a2, c.a1, float(1.0 / c.b2)}};
         }},
        {BiquadType::Peaking, 6,
         [](const BiquadCoefficients& c) {
             return std::pair{Samples{c.b1}, Samples{c.a1}};
         }},
        {BiquadType::Peaking, 0, neutral, true},
        {BiquadType::PeakingAlias, 0, neutral, true},
        {BiquadType::LowShelf, 0, neutral, true},
        {BiquadType::HighShelf, 0, neutral, true},
    };
    for (const auto& [type, gainDb, equal, passesThrough] : cases) {
        SCOPED_TRACE(testing::Message() << u32(type) << " at " << gainDb << " dB");
        CIIRUnitBase section = Designed(type, 3000.0f, 2.0f, gainDb);
        const auto [left, right] = equal(section.Coefficients());
        EXPECT_TRUE(SameBits(left, right));
        if (passesThrough) {
            const Samples input = Noise(1000);
            Samples output(input.size());
            section.Process(input, output);
            EXPECT_TRUE(Near(output, input, 1e-6));
        }
    }
}

TEST(Biquad, BlocksOfAnyLengthFollowTheDifferenceEquationDownIntoTheDenormals)
{
    Samples input = Noise(100);
    input.resize(6000);
    CIIRUnitBase section = Designed(BiquadType::HighPass, 1000.0f);
    const Samples expected = DifferenceEquation(section.Coefficients(), input);

    Samples output(input.size());
    std::size_t start = 0;
    for (const std::size_t count : {1, 0, 1, 5, 2, 5991}) {
        section.Setup(kRate, 2.0f, 1000.0f, 0.0f, BiquadType::HighPass); // Must leave the history alone.
        section.Process(std::span(input).subspan(start, count), std::span(output).subspan(start));
        start += count;
    }
    EXPECT_TRUE(SameBits(output, expected));
}

TEST(Biquad, InterleavedChannelsComeOutAsTheyWouldAlone)
{
    constexpr u32 kChannels = 5;
    Samples frames = Noise(200 * kChannels);
    Samples expected = frames;
    CIIRUnitBase sections[] = {Designed(BiquadType::HighPass, 10.0f), Designed(BiquadType::Notch, 1000.0f),
                               Designed(BiquadType::LowShelf, 500.0f)};
    for (u32 c = 1; c <= 3; ++c) {
        Samples channel;
        for (std::size_t i = c; i < frames.size(); i += kChannels)
            channel.push_back(frames[i]);
        channel = DifferenceEquation(sections[c - 1].Coefficients(), channel);
        for (std::size_t i = 0; i < channel.size(); ++i)
            expected[i * kChannels + c] = channel[i];
    }

    CIIRUnitBase::ProcessInterleaved(sections, std::span(frames).first(7 * kChannels), kChannels, 1);
    CIIRUnitBase::ProcessInterleaved(sections, std::span(frames).subspan(7 * kChannels), kChannels, 1);
    EXPECT_TRUE(SameBits(frames, expected));
}
