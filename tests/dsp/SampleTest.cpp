/*
 * Checks a fade gain and the storing and reading of one sample at a byte offset against tables of
 * exact results, including NaN and values outside the range.
 */
#include "dsp/FadeCurve.h"
#include "dsp/SampleAccess.h"
#include "tests/dsp/Signals.h"

#include <array>

TEST(FadeCurve, IsAPowerWithAStraightLineAsFallback)
{
    // A zero or negative exponent falls back to t itself, so 0.25 stays 0.25. Nothing limits the
    // result: 1.5 squared gives 2.25.
    const struct {
        float t, exponent, gain;
    } cases[] = {{0, 2, 0},          {-0.5f, 2, 0},       {NAN, 2, 0},         {0.25f, 1, 0.25f}, {0.25f, 0, 0.25f},
                 {0.25f, -2, 0.25f}, {0.25f, 2, 0.0625f}, {0.25f, 0.5f, 0.5f}, {1.5f, 2, 2.25f}};
    for (const auto& [t, exponent, gain] : cases)
        EXPECT_EQ(FadeCurve(t, exponent), gain) << t << " ^ " << exponent;
}

TEST(SampleAccess, IntegersAreRoundedDownAndLimited)
{
    // The scale is 32768, rounded towards minus infinity: 0.00003 becomes 0.98 and then 0, while
    // -0.00001 becomes -0.33 and then -1.
    const std::pair<float, i16> cases[] = {{0.5f, 16384},   {0.99999f, 32767}, {1.0f, 32767},
                                           {3e38f, 32767},  {0.00003f, 0},     {-0.00001f, -1},
                                           {-1.0f, -32768}, {-3.0f, -32768},   {NAN, -32768}};
    for (const auto& [value, stored] : cases) {
        std::array<i16, 3> buffer{7, 7, 7};
        // Offset 2 counts bytes and so means the middle element; the sevens around it must
        // survive.
        WriteSampleFromFloat(QRW_FORMAT_INT16, buffer.data(), 2, value);
        EXPECT_EQ(buffer, (std::array<i16, 3>{7, stored, 7})) << value;
        EXPECT_EQ(ReadSampleAsFloat(QRW_FORMAT_INT16, buffer.data(), 2), stored / 32768.0);
    }
}

TEST(SampleAccess, FloatsAreNotLimited)
{
    float buffer[2] = {};
    WriteSampleFromFloat(QRW_FORMAT_FLOAT32, buffer, 4, -2.5f);
    EXPECT_EQ(buffer[1], -2.5f);
    EXPECT_EQ(ReadSampleAsFloat(QRW_FORMAT_FLOAT32, buffer, 4), -2.5f);
}
