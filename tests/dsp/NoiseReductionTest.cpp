#include "dsp/NoiseReduction.h"
#include "qrw/SystemSetting.h"
#include "tests/dsp/Signals.h"

#include <algorithm>

namespace {

constexpr std::size_t kBlock = CNoiseReduction::kBlockFrames;
constexpr std::size_t kHop = CNoiseReduction::kLookAheadFrames;
constexpr std::size_t kBins = CNoiseReduction::kBins;

class NoiseReduction : public WithFftTables, public testing::WithParamInterface<u32> {
protected:
    /// Runs the whole blocks that have a look-ahead.
    Samples Feed(const Samples& input, bool analyse = false)
    {
        Samples output;
        for (std::size_t start = 0; start + kBlock + kHop <= input.size(); start += kBlock) {
            std::copy_n(&input[start], kBlock, m_engine.Block().begin());
            std::copy_n(&input[start + kBlock], kHop, m_engine.LookAhead().begin());
            m_engine.ProcessBlock(analyse);
            EXPECT_TRUE(SameBits(m_engine.LookAhead(), std::span(input).subspan(start + kBlock, kHop)));
            output.insert(output.end(), m_engine.Block().begin(), m_engine.Block().end());
        }
        return output;
    }

    void Learn(const Samples& noise)
    {
        m_engine.ClearNoiseStatistics();
        Feed(noise, true);
        m_engine.FinishNoiseProfile();
        m_engine.ResetOverlapBuffers();
    }

    CNoiseReduction m_engine{GetParam()};
};

double Hann(std::size_t i)
{
    return 0.5 - 0.5 * std::cos(kTurn * double(i) / (kBlock - 1));
}

/// What comes out when every bin of the input is kept, after `framesBefore` such frames: the gain closes half of its
/// distance to 1 with each frame.
Samples FadedIn(const Samples& input, int framesBefore = 0)
{
    Samples output(input.size() - kHop);
    for (std::size_t i = 0; i < output.size(); ++i) {
        const double missing = std::ldexp(1.0, -framesBefore - int(i / kHop));
        const double previous = i < kHop ? 0.0 : (1.0 - missing) * Hann(kHop + i % kHop);
        output[i] = float(input[i] * (previous + (1.0 - missing / 2) * Hann(i % kHop)));
    }
    return output;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Paths, NoiseReduction, testing::Values(0u, QRW_CPU_SSE, QRW_CPU_SSE | QRW_CPU_SSE2));

TEST_P(NoiseReduction, TheProfileIsTheMeanLogPowerWithSilentFramesCountingAsZero)
{
    // An impulse has the same power in every bin. Here two of the six frames see it.
    for (const float height : {1e-6f, 0.011f, 0.3f, 1.0f, 1.4f, 700.0f}) {
        Samples input(3 * kBlock + kHop);
        input[kHop] = height;
        Learn(input);
        Samples expected(kBins, float(std::log(double(height) * height) / 3));
        expected[0] += float(std::log(2.0) / 3); // With the Nyquist power.
        EXPECT_TRUE(Near(m_engine.NoiseProfile(), expected, 1e-5)) << height;
    }
}

TEST_P(NoiseReduction, AProfileOfNoFramesIsZero)
{
    Learn(Noise(kBlock + kHop));
    Learn({});
    EXPECT_TRUE(SameBits(m_engine.NoiseProfile(), Samples(kBins)));
}

TEST_P(NoiseReduction, KeptBinsFadeInWithoutDelayAndStayOpenAcrossAReset)
{
    // The sum of neighbours has all but nothing at the Nyquist frequency, which is never kept.
    const Samples noise = Noise(3 * kBlock + kHop);
    Samples input(noise.size());
    for (std::size_t i = 0; i + 1 < noise.size(); ++i)
        input[i] = (noise[i] + noise[i + 1]) / 2;

    m_engine.SetThreshold(-100);
    EXPECT_TRUE(Near(Feed(input), FadedIn(input), 1e-3));
    m_engine.ResetOverlapBuffers();
    EXPECT_TRUE(Near(Feed(input), FadedIn(input, 6), 1e-3));
}

TEST_P(NoiseReduction, ABinIsKeptFromHalfTheThresholdAboveTheProfile)
{
    // Against a profile of 0. The Hann window gives the tone's own bin a log power of 2 ln(0.5 * 2048 / 4) = 11.09 and
    // its two neighbours 9.70.
    const Samples tone = Tone(2 * kBlock + kHop, 100.0 / kBlock, 0.5);
    m_engine.SetThreshold(23);
    EXPECT_TRUE(Near(Feed(tone), Samples(2 * kBlock), 0.0));

    // Open on its own, the bin counts as a chirp.
    m_engine.SetThreshold(20);
    EXPECT_TRUE(Near(Feed(tone), Samples(2 * kBlock), 0.0));

    m_engine.SetThreshold(19);
    EXPECT_TRUE(Near(Feed(tone), FadedIn(tone), 1e-5));
}

TEST_P(NoiseReduction, TheLogPowerOfZeroIsZeroAndOfOneAlmostZero)
{
    // An impulse of 1 at the start or in the middle of a frame has a power of exactly 1 in every bin, with the Nyquist
    // power added in bin 0. Here each of the two frames has one.
    Learn(Samples(kBlock + kHop));
    EXPECT_TRUE(SameBits(m_engine.NoiseProfile(), Samples(kBins)));

    Samples impulse(kBlock + kHop);
    impulse[kHop] = 1.0f;
    Learn(impulse);
    Samples expected(kBins);
    expected[0] = float(std::log(2.0));
    if (GetParam() & QRW_CPU_SSE2) {
        EXPECT_TRUE(Near(m_engine.NoiseProfile(), expected, 1e-6));
    } else {
        EXPECT_TRUE(SameBits(m_engine.NoiseProfile(), expected));
    }
}

TEST_P(NoiseReduction, ABinExactlyHalfTheThresholdAboveTheProfileIsKept)
{
    if (GetParam() & QRW_CPU_SSE2)
        GTEST_SKIP() << "The approximate logarithm of 1 is not exactly 0.";

    // The first frame is an impulse in its middle that the window makes exactly 1, so its log power is 0 in every bin
    // but bin 0, which holds ln 2. The profile is 0.
    Samples hann(kBlock, 1.0f);
    ApplyWindowTable(WindowType::Hann, hann);
    Samples input(kBlock + kHop);
    input[kHop] = 1.0f / hann[kHop];
    ASSERT_EQ(input[kHop] * hann[kHop], 1.0f);

    // A half-open gain in every bin but the Nyquist one, so 2047 of the 2048 terms of the inverse transform.
    m_engine.SetThreshold(0);
    EXPECT_NEAR(Feed(input)[kHop], 0.5 * 2047 / 2048, 1e-6);

    // Only bin 0 passes.
    m_engine = CNoiseReduction(GetParam());
    m_engine.SetThreshold(1);
    EXPECT_NEAR(Feed(input)[kHop], 0.5 / 2048, 1e-6);
}

TEST_P(NoiseReduction, RemovesLearntNoiseFromATone)
{
    Learn(Noise(8 * kBlock + kHop, 0.02f, 1));
    m_engine.SetThreshold(6);
    const Samples tone = Tone(4 * kBlock + kHop, 100.0 / kBlock, 0.5);
    Samples input = Noise(tone.size(), 0.02f, 2);
    std::ranges::transform(input, tone, input.begin(), std::plus());
    EXPECT_TRUE(Near(Feed(input), FadedIn(tone), 0.003));
}

TEST_P(NoiseReduction, SilenceOpensNoBin)
{
    m_engine.SetThreshold(-10);
    EXPECT_TRUE(Near(Feed(Samples(kBlock + kHop)), Samples(kBlock), 0.0));
    const Samples tone = Tone(kBlock + kHop, 100.0 / kBlock);
    EXPECT_TRUE(Near(Feed(tone), FadedIn(tone), 1e-5));
}
