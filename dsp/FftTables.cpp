/*
 * Builds one shared block of tables for windows, twiddles and bit reversal and hands out pointers
 * into it. InitFftTables must succeed before the twiddle and bit-reversal getters or a window of
 * power-of-two length are used, and FreeFftTables invalidates every pointer handed out.
 * ApplyWindowTable multiplies by a table where the length has one and otherwise computes the
 * window on the spot.
 */
#include "dsp/FftTables.h"

#include "base/AlignedMemory.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// Each array holds all sizes: the table with `count` entries starts at index `count`.
struct Tables {
    // Size n fills indices n to 2n - 1, so the largest ends exactly at the array's end.
    float triangle[2 * kMaxFftSize];
    float hamming[2 * kMaxFftSize];
    float hann[2 * kMaxFftSize];
    // Twiddle tables have n / 2 entries for size n and so start at n / 2; half the room is enough.
    float cosine[kMaxFftSize];
    float forwardSine[kMaxFftSize];
    float inverseSine[kMaxFftSize];
    float splitCosine[kMaxFftSize];
    float splitSine[kMaxFftSize];
    u16 bitReversal[2 * kMaxFftSize];
};

AlignedArray<Tables> g_tables;

double WindowCosine(std::size_t i, std::size_t n)
{
    // Dividing by n - 1 makes the last sample a full turn, so both ends of the window are equal.
    // Callers keep n at 2 or more, since n = 1 would divide by zero.
    return std::cos(double(i) * kTwoPi / float(n - 1));
}

double Hamming(double cosine)
{
    return 0.54 - 0.46 * cosine;
}

double Hann(double cosine)
{
    return 0.5 - 0.5 * cosine;
}

void BuildSize(Tables& tables, std::size_t n)
{
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double cosine = WindowCosine(i, n);
        tables.hamming[n + i] = float(Hamming(cosine));
        tables.hann[n + i] = float(Hann(cosine));
    }
    for (std::size_t i = 0; i < half; ++i) {
        const double ramp = double(i) / double(half);
        // For n = 8 the window is 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25.
        tables.triangle[n + i] = float(ramp);
        tables.triangle[n + half + i] = float(1.0 - ramp);

        const double angle = double(i) * kTwoPi / double(n);
        tables.cosine[half + i] = float(std::cos(angle));
        tables.inverseSine[half + i] = float(std::sin(angle));
        tables.forwardSine[half + i] = -tables.inverseSine[half + i];

        // One more bit than the size before: the new top bit of the index lands at the bottom.
        tables.bitReversal[n + i] = u16(2 * tables.bitReversal[half + i]);
        // The table for 4 is 0, 2, 1, 3. Doubled it gives 0, 4, 2, 6 for the first half of size 8,
        // and adding one gives 1, 5, 3, 7 for the second.
        tables.bitReversal[n + half + i] = u16(tables.bitReversal[n + i] + 1);
    }
}

void BuildSplitTwiddles(Tables& tables, std::size_t bins)
{
    const double step = float(std::numbers::pi / double(bins));
    const double halfSine = float(std::sin(step / 2.0));
    // Equals cos(step) - 1, in a form that does not lose digits by subtracting nearly equal
    // numbers when the step is small.
    const double stepCosineLessOne = float(-2.0 * halfSine * halfSine);
    const double stepSine = float(-std::sin(step));

    float cosine = 1.0f;
    float sine = 0.0f;
    for (std::size_t i = bins / 2; i < bins; ++i) {
        tables.splitCosine[i] = cosine;
        tables.splitSine[i] = sine;
        cosine = float(cosine * stepCosineLessOne - sine * stepSine + cosine);
        // cosine already holds the next value here, so the current one is read back from the
        // table.
        sine = float(sine * stepCosineLessOne + tables.splitCosine[i] * stepSine + sine);
    }
}

const float* WindowTable(WindowType type, std::size_t n)
{
    if (n < 2 || n > kMaxFftSize || !std::has_single_bit(n))
        return nullptr;
    switch (type) {
    case WindowType::Triangle:
        return g_tables[0].triangle + n;
    case WindowType::Hamming:
        return g_tables[0].hamming + n;
    case WindowType::Hann:
        return g_tables[0].hann + n;
    }
    // An unknown type ends up in ApplyComputedWindow, which leaves the samples alone.
    return nullptr;
}

void ApplyComputedWindow(WindowType type, std::span<float> samples)
{
    const std::size_t n = samples.size();
    if (type == WindowType::Triangle) {
        const std::size_t half = n / 2;
        for (std::size_t i = 0; i < half; ++i) {
            samples[i] = float(samples[i] * (double(i) / double(half)));
            samples[half + i] = float(samples[half + i] * (1.0 - double(i) / (double(n) * 0.5)));
        }
    } else if (n >= 2 && (type == WindowType::Hamming || type == WindowType::Hann)) {
        const auto shape = type == WindowType::Hamming ? Hamming : Hann;
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = float(samples[i] * shape(WindowCosine(i, n)));
    }
}

} // namespace

HRESULT InitFftTables()
{
    if (g_tables)
        return S_OK;
    // No loop writes bitReversal[1], yet size 2 is built from it, so the tables rely on that entry
    // starting at zero.
    g_tables = MakeAlignedArray<Tables>(1);
    if (!g_tables)
        return E_OUTOFMEMORY;
    // The sizes must ascend, because each bit-reversal table is derived from the one half its
    // size.
    for (std::size_t n = 2; n <= kMaxFftSize; n *= 2) {
        BuildSize(g_tables[0], n);
        BuildSplitTwiddles(g_tables[0], n);
    }
    return S_OK;
}

void FreeFftTables()
{
    g_tables.reset();
}

Twiddles TwiddleTable(std::size_t n, FftDirection direction)
{
    const Tables& tables = g_tables[0];
    const float* sine = direction == FftDirection::Forward ? tables.forwardSine : tables.inverseSine;
    // For n = 8 this points at index 4, where four angles 45 degrees apart begin.
    return {tables.cosine + n / 2, sine + n / 2};
}

Twiddles SplitTwiddleTable(std::size_t bins)
{
    return {g_tables[0].splitCosine + bins / 2, g_tables[0].splitSine + bins / 2};
}

const u16* BitReversalTable(std::size_t n)
{
    return g_tables[0].bitReversal + n;
}

void ApplyWindowTable(WindowType type, std::span<float> samples)
{
    const float* window = WindowTable(type, samples.size());
    if (!window)
        return ApplyComputedWindow(type, samples);
    // The table's factors are already rounded to float, while ApplyComputedWindow multiplies in
    // double and rounds once.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= window[i];
}
