/*
 * Computes radix-2 transforms on separate real and imaginary arrays, four floats at a time.
 * ComplexFft lets FirstTwoStages read the input and write it reordered to the output, where
 * LaterStages finishes the work in place. PowerSpectrum packs real samples into half as many
 * complex ones, transforms them and has SplitIntoPower recover the bins. The functions keep no
 * state, but the tables must have been built before any call.
 */
#include "dsp/Fft.h"

#include "dsp/Lanes.h"

#include <xmmintrin.h>

namespace {

struct Complex4 {
    Float4 real;
    Float4 imaginary;
};

struct ComplexArray {
    float* real;
    float* imaginary;

    // Touches elements i to i + 3 of both arrays.
    Complex4 Load(std::size_t i) const { return {Load4(real + i), Load4(imaginary + i)}; }

    void Store(std::size_t i, const Complex4& value) const
    {
        Store4(real + i, value.real);
        Store4(imaginary + i, value.imaginary);
    }
};

/// (a, b) becomes (a + b, (a - b) w), with the product taken in the precision of Lanes.
template <class Lanes>
inline void Butterfly(Complex4& a, Complex4& b, const Complex4& w)
{
    // The difference is taken in floats and only then widened, so with Double4 the products and
    // their sum are rounded once, on the way back. Both differences must be taken before a is
    // overwritten.
    const Lanes real = __builtin_convertvector(a.real - b.real, Lanes);
    const Lanes imaginary = __builtin_convertvector(a.imaginary - b.imaginary, Lanes);
    const Lanes cosine = __builtin_convertvector(w.real, Lanes);
    const Lanes sine = __builtin_convertvector(w.imaginary, Lanes);
    a = {a.real + b.real, a.imaginary + b.imaginary};
    b = {__builtin_convertvector(real * cosine - imaginary * sine, Float4),
         __builtin_convertvector(real * sine + imaginary * cosine, Float4)};
}

/// The stages that pair neighbours in bit-reversed order pair far-apart elements in natural order, where four
/// butterflies and their twiddles lie side by side. So these two run first, and the reordering happens on the way out.
/// A transform of fewer than 16 elements fills only some of the lanes.
template <std::size_t kLanes>
void FirstTwoStages(FftDirection direction, std::span<const float> real, std::span<const float> imaginary,
                    ComplexArray output)
{
    const std::size_t n = real.size();
    const std::size_t quarter = n / 4;
    const u16* reversed = BitReversalTable(n);
    const Twiddles first = TwiddleTable(n, direction);
    const Twiddles second = TwiddleTable(n / 2, direction);
    const auto load = [](const float* from) {
        // Only kLanes floats are read, so small transforms do not run past their arrays; the other
        // lanes stay zero.
        Float4 lanes{};
        std::memcpy(&lanes, from, kLanes * sizeof(float));
        return lanes;
    };
    const auto input = [&](std::size_t i) {
        return Complex4{load(&real[i]), imaginary.empty() ? Float4{} : load(&imaginary[i])};
    };
    const auto twiddle = [&](Twiddles table, std::size_t i) {
        return Complex4{load(table.cosine + i), load(table.sine + i)};
    };

    for (std::size_t i = 0; i < quarter; i += kLanes) {
        // The middle two quarters are swapped so that, after both stages, x[f] holds the values
        // for the output bins that leave the remainder f when divided by 4.
        Complex4 x[] = {input(i), input(i + 2 * quarter), input(i + quarter), input(i + 3 * quarter)};
        Butterfly<Double4>(x[0], x[1], twiddle(first, i));
        Butterfly<Double4>(x[2], x[3], twiddle(first, i + quarter));
        Butterfly<Double4>(x[0], x[2], twiddle(second, i));
        Butterfly<Double4>(x[1], x[3], twiddle(second, i));
        // Turns four remainders by four positions into one vector per position, with the
        // remainders side by side as LaterStages expects them.
        _MM_TRANSPOSE4_PS(x[0].real, x[1].real, x[2].real, x[3].real);
        _MM_TRANSPOSE4_PS(x[0].imaginary, x[1].imaginary, x[2].imaginary, x[3].imaginary);
        // The index is below n / 4, so its two top bits are clear and its reversal is a multiple
        // of 4: for n = 16, 1 goes to 8. The stores therefore never overlap each other.
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            output.Store(reversed[i + lane], x[lane]);
    }
}

template <class Lanes>
void LaterStages(FftDirection direction, std::size_t n, ComplexArray data)
{
    const u16* reversed = BitReversalTable(n);
    const Twiddles table = TwiddleTable(n, direction);
    // Pairs are now half elements apart, starting at 4 because the first two stages are done. For
    // n = 4 nothing is left to do.
    for (std::size_t half = 4; half < n; half *= 2) {
        for (std::size_t start = 0, group = 0; start < n; start += 2 * half, ++group) {
            // All butterflies of a group share one twiddle. For n = 16 and half = 4, group 1 uses
            // reversed[2] = 4, a quarter turn. An even index reverses to less than n / 2, so it
            // stays inside the table.
            const std::size_t angle = reversed[2 * group];
            const Complex4 twiddle{Splat4(table.cosine[angle]), Splat4(table.sine[angle])};
            for (std::size_t i = start; i < start + half; i += 4) {
                Complex4 a = data.Load(i);
                Complex4 b = data.Load(i + half);
                Butterfly<Lanes>(a, b, twiddle);
                data.Store(i, a);
                data.Store(i + half, b);
            }
        }
    }
}

float SumOfSquares(double a, double b)
{
    return float(a * a + b * b);
}

/// Separates the transform of (even samples + i odd samples) into the real signal's bins, from both ends inwards.
void SplitIntoPower(std::size_t bins, const float* __restrict real, const float* __restrict imaginary,
                    float* __restrict lowerHalf, float* __restrict upperHalf)
{
    const Twiddles table = SplitTwiddleTable(bins);
    const std::size_t middle = bins / 2;
    for (std::size_t k = 1; k < middle; ++k) {
        const double wr = table.cosine[k];
        const double wi = table.sine[k];
        // Bins k and bins - k of the packed transform are combined: their conjugate-symmetric part
        // belongs to the even samples, the rest to the odd ones.
        const double evenReal = 0.5f * (real[k] + real[bins - k]);
        const double evenImaginary = 0.5f * (imaginary[k] - imaginary[bins - k]);
        const double oddReal = 0.5f * (imaginary[k] + imaginary[bins - k]);
        const double oddImaginary = -0.5f * (real[k] - real[bins - k]);
        lowerHalf[k] = SumOfSquares(float(evenReal + wr * oddReal - wi * oddImaginary),
                                    float(evenImaginary + wr * oddImaginary + wi * oddReal));
        // upperHalf starts at bin middle, so this is bin bins - k. With 8 bins, k = 1 fills bins 1
        // and 7.
        upperHalf[middle - k] = SumOfSquares(float(evenReal - wr * oddReal + wi * oddImaginary),
                                             float(-evenImaginary + wr * oddImaginary + wi * oddReal));
    }
    // The sum is the 0 Hz value and the difference the Nyquist value: 3 and 1 give 16 + 4 = 20.
    lowerHalf[0] = SumOfSquares(double(real[0]) + imaginary[0], double(real[0]) - imaginary[0]);
    // This bin is its own partner, and its twiddle is a quarter turn, so its power is that of the
    // packed transform.
    upperHalf[0] = SumOfSquares(real[middle], imaginary[middle]);
}

} // namespace

void ComplexFft(FftDirection direction, FftPrecision precision, std::span<const float> inputReal,
                std::span<const float> inputImaginary, std::span<float> outputReal, std::span<float> outputImaginary)
{
    const std::size_t n = inputReal.size();
    const ComplexArray output{outputReal.data(), outputImaginary.data()};
    // Four lanes need a quarter of at least four elements, hence n from 16.
    const auto firstTwoStages = n >= 16 ? FirstTwoStages<4> : FirstTwoStages<1>;
    const auto laterStages = precision == FftPrecision::Single ? LaterStages<Float4> : LaterStages<Double4>;
    firstTwoStages(direction, inputReal, inputImaginary, output);
    laterStages(direction, n, output);

    if (direction == FftDirection::Inverse) {
        // n is a power of two, so its reciprocal is exact in float.
        const float scale = 1.0f / float(n);
        for (std::size_t i = 0; i < n; i += 4) {
            const Complex4 value = output.Load(i);
            output.Store(i, {value.real * scale, value.imaginary * scale});
        }
    }
}

void PowerSpectrum(FftPrecision precision, std::span<const float> samples, std::span<float> power,
                   std::span<float> scratch)
{
    const std::size_t bins = samples.size() / 2;
    // Four separate parts of n / 2 floats each, so the transform's outputs cannot overlap its
    // inputs.
    const auto part = [&](std::size_t index) { return scratch.subspan(index * bins, bins); };
    const std::span<float> even = part(0), odd = part(1), real = part(2), imaginary = part(3);
    for (std::size_t i = 0; i < bins; ++i) {
        even[i] = samples[2 * i];
        odd[i] = samples[2 * i + 1];
    }
    ComplexFft(FftDirection::Forward, precision, even, odd, real, imaginary);
    SplitIntoPower(bins, real.data(), imaginary.data(), power.data(), &power[bins / 2]);
}
