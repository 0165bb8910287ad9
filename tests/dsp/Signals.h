// Signals and small helpers for the tests of the engines.
#pragma once

#include "dsp/FftTables.h"
#include "tests/support/Results.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <vector>

using Samples = std::vector<float>;

inline constexpr double kTurn = 2.0 * std::numbers::pi;

/// A rounding to float that no optimiser can drop.
inline double ToFloat(double value)
{
    const volatile float rounded = float(value);
    return rounded;
}

// The standard fixes the output of mt19937, so a seed gives the same samples everywhere. Reading
// the 32 random bits as signed and scaling by 2^-31 spreads them over -peak to peak.
inline Samples Noise(std::size_t count, float peak = 1.0f, u32 seed = 1)
{
    std::mt19937 random(seed);
    Samples samples(count);
    for (float& sample : samples)
        sample = peak * (float(i32(random())) * 0x1p-31f);
    return samples;
}

inline Samples Tone(std::size_t count, double cyclesPerSample, double peak = 1.0)
{
    Samples samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = float(peak * std::cos(kTurn * cyclesPerSample * double(i)));
    return samples;
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with equal bits match.
inline testing::AssertionResult SameBits(std::span<const float> actual, std::span<const float> expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " samples, not " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::bit_cast<u32>(actual[i]) != std::bit_cast<u32>(expected[i]))
            return testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", not " << expected[i];
    }
    return testing::AssertionSuccess();
}

// Walks the expected samples only. If `actual` is shorter it fails at its end, but surplus samples
// in it go unnoticed, so a caller that cares about the length must check it separately.
inline testing::AssertionResult Near(std::span<const float> actual, std::span<const float> expected, double tolerance)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The comparison is negated so that a NaN difference, for which <= is false, fails too.
        if (i == actual.size() || !(std::abs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure()
                   << "sample " << i << " is not within " << tolerance << " of " << expected[i];
    }
    return testing::AssertionSuccess();
}

class WithFftTables : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without its tables.
    void SetUp() override { ASSERT_OK(InitFftTables()); }
};
