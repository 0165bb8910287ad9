#include "dsp/Fft.h"
#include "tests/dsp/Signals.h"

#include <complex>

namespace {

using Fft = WithFftTables;
constexpr FftPrecision kPrecisions[] = {FftPrecision::Double, FftPrecision::Single};

struct Spectrum {
    Samples real, imaginary;
};

Spectrum Transformed(FftDirection direction, FftPrecision precision, const Spectrum& input)
{
    Spectrum output{Samples(input.real.size()), Samples(input.real.size())};
    ComplexFft(direction, precision, input.real, input.imaginary, output.real, output.imaginary);
    return output;
}

Spectrum DirectDft(const Spectrum& input)
{
    const std::size_t n = input.real.size();
    std::vector<std::complex<double>> circle;
    for (std::size_t i = 0; i < n; ++i)
        circle.push_back(std::polar(1.0, -kTurn * double(i) / double(n)));
    Spectrum output;
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum;
        for (std::size_t i = 0; i < n; ++i)
            sum += std::complex<double>(input.real[i], input.imaginary[i]) * circle[i * k % n];
        output.real.push_back(float(sum.real()));
        output.imaginary.push_back(float(sum.imag()));
    }
    return output;
}

/// The textbook order, one butterfly at a time, with every rounding written out.
Spectrum PlainFft(FftPrecision precision, const Spectrum& input)
{
    const std::size_t n = input.real.size();
    const auto reversed = [&](std::size_t i) {
        std::size_t result = 0;
        for (std::size_t bit = 1; bit < n; bit *= 2)
            result = 2 * result + ((i & bit) != 0);
        return result;
    };
    Spectrum x;
    for (std::size_t i = 0; i < n; ++i) {
        x.real.push_back(input.real[reversed(i)]);
        x.imaginary.push_back(input.imaginary[reversed(i)]);
    }
    for (std::size_t half = 1; half < n; half *= 2) {
        const auto product = [&](double a, double b) {
            return precision == FftPrecision::Single && half >= 4 ? ToFloat(a * b) : a * b;
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (i & half)
                continue;
            const double angle = double(reversed(i / (2 * half) * 2)) * -kTurn / double(n);
            const double cosine = ToFloat(std::cos(angle)), sine = ToFloat(std::sin(angle));
            const double real = ToFloat(x.real[i] - x.real[i + half]);
            const double imaginary = ToFloat(x.imaginary[i] - x.imaginary[i + half]);
            x.real[i] += std::exchange(x.real[i + half], float(product(real, cosine) - product(imaginary, sine)));
            x.imaginary[i] +=
                std::exchange(x.imaginary[i + half], float(product(real, sine) + product(imaginary, cosine)));
        }
    }
    return x;
}

/// Pairs the even and odd samples as one complex sequence of half the length, and separates its transform into the
/// bins of the real signal, with a twiddle stepped by the recurrence and every rounding written out.
Samples PlainPowerSpectrum(FftPrecision precision, const Samples& input)
{
    const std::size_t half = input.size() / 2;
    Spectrum packed;
    for (std::size_t m = 0; m < half; ++m) {
        packed.real.push_back(input[2 * m]);
        packed.imaginary.push_back(input[2 * m + 1]);
    }
    const Spectrum transform = PlainFft(precision, packed);
    const Samples& c = transform.real;
    const Samples& d = transform.imaginary;

    const double step = ToFloat(std::numbers::pi / double(half));
    const double halfSine = ToFloat(std::sin(step / 2));
    const double stepReal = ToFloat(-2 * halfSine * halfSine), stepImaginary = ToFloat(-std::sin(step));
    double wr = ToFloat(stepReal + 1), wi = stepImaginary;
    Samples power(half);
    for (std::size_t k = 1; k < half / 2; ++k) {
        const double h1r = ToFloat(0.5 * (double(c[k]) + c[half - k]));
        const double h1i = ToFloat(0.5 * (double(d[k]) - d[half - k]));
        const double h2r = ToFloat(0.5 * (double(d[k]) + d[half - k]));
        const double h2i = ToFloat(-0.5 * (double(c[k]) - c[half - k]));
        const double re1 = ToFloat(h1r + wr * h2r - wi * h2i);
        const double im1 = ToFloat(h1i + wr * h2i + wi * h2r);
        const double re2 = ToFloat(h1r - wr * h2r + wi * h2i);
        const double im2 = ToFloat(-h1i + wr * h2i + wi * h2r);
        power[k] = float(re1 * re1 + im1 * im1);
        power[half - k] = float(re2 * re2 + im2 * im2);
        const double before = std::exchange(wr, ToFloat(wr * stepReal - wi * stepImaginary + wr));
        wi = ToFloat(wi * stepReal + before * stepImaginary + wi);
    }
    power[half / 2] = float(double(c[half / 2]) * c[half / 2] + double(d[half / 2]) * d[half / 2]);
    const double dc = double(c[0]) + d[0], nyquist = double(c[0]) - d[0];
    power[0] = float(dc * dc + nyquist * nyquist);
    return power;
}

Samples Window(WindowType type, std::size_t n)
{
    Samples ones(n, 1.0f);
    ApplyWindowTable(type, ones);
    return ones;
}

} // namespace

TEST_F(Fft, TablesMayBeBuiltAndFreedOutOfTurn)
{
    FreeFftTables();
    FreeFftTables();
    ASSERT_OK(InitFftTables());
    const u16* table = BitReversalTable(8);
    ASSERT_OK(InitFftTables());
    EXPECT_EQ(std::vector(table, table + 8), (std::vector<u16>{0, 4, 2, 6, 1, 5, 3, 7}));
}

TEST_F(Fft, WindowsHaveTheirShapesWithAndWithoutATable)
{
    EXPECT_EQ(Window(WindowType::Triangle, 8), (Samples{0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(Window(WindowType::Triangle, 5), (Samples{0, 0.5f, 1, 0.6f, 1}));
    EXPECT_TRUE(Near(Window(WindowType::Hann, 4), Samples{0, 0.75f, 0.75f, 0}, 1e-7));
    EXPECT_TRUE(Near(Window(WindowType::Hann, 5), Samples{0, 0.5f, 1, 0.5f, 0}, 1e-7));
    EXPECT_TRUE(Near(Window(WindowType::Hamming, 4), Samples{0.08f, 0.77f, 0.77f, 0.08f}, 1e-7));
    EXPECT_TRUE(Near(Window(WindowType::Hamming, 5), Samples{0.08f, 0.54f, 1, 0.54f, 0.08f}, 1e-7));
    EXPECT_EQ(Window(WindowType(4), 4), Samples(4, 1.0f));
    EXPECT_EQ(Window(WindowType(0), 5), Samples(5, 1.0f));
}

TEST_F(Fft, MatchesADirectDftAndRoundsLikeOneButterflyAtATime)
{
    for (const std::size_t n : {4, 8, 16, 32, 1024}) {
        const Spectrum input{Noise(n, 1, 1), Noise(n, 1, 2)};
        const Spectrum direct = DirectDft(input);
        for (const FftPrecision precision : kPrecisions) {
            SCOPED_TRACE(n);
            const Spectrum output = Transformed(FftDirection::Forward, precision, input);
            EXPECT_TRUE(Near(output.real, direct.real, 2e-5));
            EXPECT_TRUE(Near(output.imaginary, direct.imaginary, 2e-5));
            const Spectrum plain = PlainFft(precision, input);
            EXPECT_TRUE(SameBits(output.real, plain.real));
            EXPECT_TRUE(SameBits(output.imaginary, plain.imaginary));
        }
    }
}

TEST_F(Fft, TheInverseReturnsARealInput)
{
    for (const std::size_t n : {4, 2048, 65536}) {
        for (const FftPrecision precision : kPrecisions) {
            const Samples input = Noise(n);
            const Spectrum spectrum = Transformed(FftDirection::Forward, precision, {input, {}});
            const Spectrum output = Transformed(FftDirection::Inverse, precision, spectrum);
            EXPECT_TRUE(Near(output.real, input, 1e-6)) << n;
            EXPECT_TRUE(Near(output.imaginary, Samples(n), 1e-6)) << n;
        }
    }
}

TEST_F(Fft, PowerSpectrumMatchesADirectDftWithTheNyquistPowerInBinZero)
{
    for (const std::size_t n : {8, 2048}) {
        const Samples input = Noise(n);
        const Spectrum direct = DirectDft({input, Samples(n)});
        Samples expected;
        for (std::size_t k = 0; k < n / 2; ++k)
            expected.push_back(direct.real[k] * direct.real[k] + direct.imaginary[k] * direct.imaginary[k]);
        expected[0] += direct.real[n / 2] * direct.real[n / 2];

        for (const FftPrecision precision : kPrecisions) {
            Samples power(n / 2), scratch(2 * n);
            PowerSpectrum(precision, input, power, scratch);
            EXPECT_TRUE(Near(power, expected, 5e-6 * double(n))) << n; // The mean power is n / 3.
        }
    }
}

TEST_F(Fft, PowerSpectrumRoundsLikeThePlainSplit)
{
    for (const std::size_t n : {8, 16, 2048}) {
        for (const FftPrecision precision : kPrecisions) {
            const Samples input = Noise(n, 1, u32(n));
            Samples power(n / 2), scratch(2 * n);
            PowerSpectrum(precision, input, power, scratch);
            EXPECT_TRUE(SameBits(power, PlainPowerSpectrum(precision, input))) << n;
        }
    }
}

TEST_F(Fft, PowerSpectrumKeepsTheDriftOfItsTwiddleRecurrence)
{
    // An impulse at sample 1 makes the half-length transform i in every bin, so a bin's power is its twiddle's.
    Samples input(2048), power(1024), scratch(4096);
    input[1] = 1.0f;
    PowerSpectrum(FftPrecision::Double, input, power, scratch);

    const double step = ToFloat(kTurn / 2048);
    const double halfSine = ToFloat(std::sin(step / 2));
    const double stepReal = ToFloat(-2 * halfSine * halfSine), stepImaginary = ToFloat(-std::sin(step));
    double real = 1, imaginary = 0;
    for (std::size_t k = 1; k < 512; ++k) {
        const double before = std::exchange(real, ToFloat(real * stepReal - imaginary * stepImaginary + real));
        imaginary = ToFloat(imaginary * stepReal + before * stepImaginary + imaginary);
        ASSERT_EQ(power[k], float(real * real + imaginary * imaginary)) << k;
        ASSERT_EQ(power[1024 - k], power[k]) << k;
    }
}
