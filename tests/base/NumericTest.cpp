/*
 * Tests conversions from floating point to integers where methods differ: beyond the range, at NaN
 * and at ties. TruncateToInt depends on the enabled CPU features, which are shared by the process,
 * so the first test sets them before each call to it.
 */
#include "base/Numeric.h"
#include "base/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Corvane::Base;

namespace {

constexpr i32 kLowest = std::numeric_limits<i32>::min();

TEST(Numeric, TheTwoUnitsDifferOnlyOutsideTheRange)
{
    // Beyond the range the x87 column holds the low 32 bits of a 64-bit result, so 2^32 + 5 gives
    // 5, while the sse2 column holds the lowest integer.
    const struct {
        double x;
        i32 sse2;
        i32 x87;
    } cases[] = {
        {-2.7, -2, -2},
        {0x1p31 - 0.5, 0x7FFFFFFF, 0x7FFFFFFF},
        {-0x1p31 - 0.5, kLowest, kLowest},
        {0x1p32 + 5, kLowest, 5},
        {-0x1p32 - 5, kLowest, -5},
        {1e30, kLowest, 0},
        {NAN, kLowest, 0},
    };
    // Only detected features can be enabled, so this must come before the loop.
    DetectCpuFeatures(IdentifyCpu());
    for (const auto& c : cases) {
        SetEnabledCpuFeatures(0);
        EXPECT_EQ(TruncateToInt(c.x), c.x87) << c.x;
        SetEnabledCpuFeatures(kCpuChain);
        EXPECT_EQ(TruncateToInt(c.x), c.sse2) << c.x;
        EXPECT_EQ(TruncateToIntX87(c.x), c.x87) << c.x;
    }
}

TEST(Numeric, TiesGoAwayFromZeroOrToEven)
{
    const struct {
        double x;
        i32 away;
        i64 even;
    } cases[] = {{2.5, 3, 2}, {-2.5, -3, -2}, {3.5, 4, 4}, {2.49, 2, 2}, {-0.51, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.x), c.away) << c.x;
        EXPECT_EQ(RoundToInt(float(c.x)), c.away) << c.x;
        EXPECT_EQ(RoundToIntX87(c.x), c.away) << c.x;
        EXPECT_EQ(RoundToInt64Even(c.x), c.even) << c.x;
    }
    // The tie lies between 2^40 + 1 and 2^40 + 2, and the even one wins.
    EXPECT_EQ(RoundToInt64Even(0x1p40 + 1.5), (i64{1} << 40) + 2);

    // The float just below a half, plus a half, is 1 as a float and less as a double.
    const float nearlyHalf = 0.5f - 0x1p-25f;
    EXPECT_EQ(RoundToInt(nearlyHalf), 1);
    EXPECT_EQ(RoundToInt(double(nearlyHalf)), 0);
}

TEST(Numeric, BitsAndLogarithms)
{
    u32 words[] = {0x01020304, 0x01020304};
    // A negative count must swap nothing, or the next call would swap the first word back.
    ByteSwap32(words, -1);
    ByteSwap32(words, 1);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x01020304u);

    for (const auto& [x, log] : {std::pair{0u, 0u}, {1, 0}, {1023, 9}, {1024, 10}, {0xFFFFFFFF, 31}})
        EXPECT_EQ(FloorLog2(x), log) << x;
    EXPECT_DOUBLE_EQ(Log2(1024.0), 10);
    EXPECT_FLOAT_EQ(Log2(0.125f), -3);
}

} // namespace
