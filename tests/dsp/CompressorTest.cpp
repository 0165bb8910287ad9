#include "dsp/Compressor.h"
#include "dsp/PowerCurve.h"
#include "tests/dsp/Signals.h"

#include <algorithm>
#include <deque>

namespace {

// -20 dB stands for a level of 0.01.
constexpr CompressorSettings kMono{.sampleRate = 8000,
                                   .channelCount = 1,
                                   .windowFrames = 1,
                                   .thresholdDb = -20,
                                   .ratio = 2,
                                   .attackMs = 200,
                                   .releaseMs = 1000};

Samples Compressed(CAudioCompressorProtoType2& compressor, const CompressorSettings& settings, Samples frames,
                   bool force = false)
{
    EXPECT_OK(compressor.Setup(settings, force));
    EXPECT_OK(compressor.Process(frames));
    return frames;
}

/// One channel's envelope by the definition, with none of the engine's shortcuts.
class PlainEnvelope {
public:
    explicit PlainEnvelope(const CompressorSettings& s)
        : m_attack(std::exp(-std::log(0.001) / (s.sampleRate * s.attackMs * 0.001))),
          m_release(std::exp(std::log(0.001) / (s.sampleRate * s.releaseMs * 0.001))), m_squares(s.windowFrames)
    {
    }

    std::vector<double> Follow(const Samples& block)
    {
        for (std::size_t i = 0; m_last == 0.0 && i < std::min(m_squares.size(), block.size()); ++i)
            Rms(block[i]);
        std::vector<double> envelope(block.size());
        for (int i = 0; i < int(block.size()); ++i) {
            const double rms = Rms(block[i]);
            const double down = std::max(ToFloat(m_release * m_last), ToFloat(0.001));
            envelope[i] = std::max(rms, down);
            if (rms >= down && rms >= ToFloat(m_attack * m_last) && i > 1)
                LookBack(&envelope[i], std::min(i, 50) - 1);
            m_last = envelope[i];
        }
        return envelope;
    }

private:
    double Rms(double sample)
    {
        m_sum = m_sum - m_squares.front() + sample * sample;
        m_squares.pop_front();
        m_squares.push_back(sample * sample);
        return ToFloat(std::sqrt(std::max(m_sum, 0.0) / double(m_squares.size())));
    }

    void LookBack(double* now, int reach) const
    {
        double needed = *now;
        for (int back = 1; back <= reach; ++back) {
            needed *= 1.0 / m_attack;
            if (needed <= now[-back])
                return;
            if (back < reach)
                now[-back] = needed;
        }
        for (int back = reach - 1; back >= 0; --back)
            now[-back] = now[-back - 1] * m_attack;
    }

    double m_attack, m_release, m_sum = 0.0, m_last = 0.0;
    std::deque<double> m_squares;
};

} // namespace

TEST(Compressor, SettlesAtTheGainOfTheLoudestChannel)
{
    const struct {
        double ratio;
        float level, gain;
    } cases[] = {{2, 0.25f, 0.2f}, {1, 0.25f, 0.04f}, {4, 0.16f, 0.5f}, {2, 0.009f, 1.0f}, {2, 0.0f, 1.0f}};
    for (const auto& [ratio, level, gain] : cases) {
        CompressorSettings settings = kMono;
        settings.channelCount = 2;
        settings.windowFrames = 100;
        settings.ratio = ratio;
        Samples input, expected;
        for (int i = 0; i < 300; ++i) {
            input.insert(input.end(), {level / 8, -level});
            expected.insert(expected.end(), {gain * level / 8, gain * -level});
        }
        // From the very first frame, since the window is primed.
        CAudioCompressorProtoType2 compressor;
        EXPECT_TRUE(Near(Compressed(compressor, settings, input), expected, 1e-7)) << ratio << ", " << level;
    }
}

TEST(Compressor, TheGainStartsToFallBeforeAStep)
{
    Samples input(100, 0.04f);
    input.push_back(1.0f);
    CAudioCompressorProtoType2 compressor;
    const Samples output = Compressed(compressor, kMono, input);

    // The envelope climbs from frame 51 on, by a factor of 1000 in 1600 frames.
    for (int i = 0; i <= 100; ++i) {
        const double envelope = 0.04 * std::pow(1000.0, std::max(i - 51, 0) / 1600.0);
        EXPECT_NEAR(output[i] / input[i], std::sqrt(0.01 / envelope), 1e-6) << i;
    }
}

TEST(Compressor, SetupKeepsTheEnvelopeOnlyForTheSameSettings)
{
    const struct {
        double thresholdChange;
        i32 window;
        bool force, keeps;
    } cases[] = {{0, 1, false, true},     {0, -5, false, true}, {1e-7, 1, false, true},
                 {1e-5, 1, false, false}, {0, 2, false, false}, {0, 1, true, false}};
    for (const auto& [thresholdChange, window, force, keeps] : cases) {
        CAudioCompressorProtoType2 compressor;
        Compressed(compressor, kMono, Samples(10, 1.0f));
        CompressorSettings settings = kMono;
        settings.thresholdDb += thresholdChange;
        settings.windowFrames = window;
        const float gain = Compressed(compressor, settings, Samples(2, 0.005f), force)[0] / 0.005f;
        EXPECT_NEAR(gain, keeps ? 0.1 : 1.0, 1e-3) << thresholdChange << ", " << window << ", " << force;
    }
}

TEST(Compressor, AFailedSetupIsNotMistakenForOneInUse)
{
    CompressorSettings huge = kMono;
    huge.windowFrames = 0x7FFFFFFF;
    CAudioCompressorProtoType2 compressor;
    EXPECT_RESULT(compressor.Setup(huge, false), E_OUTOFMEMORY);
    EXPECT_RESULT(compressor.Setup(huge, false), E_OUTOFMEMORY);

    Samples frames(4, 1.0f);
    EXPECT_OK(compressor.Process(frames));
    EXPECT_EQ(frames, Samples(4, 1.0f));
}

TEST(Compressor, ItsShortcutsChangeNoSample)
{
    for (const CompressorSettings& settings :
         {CompressorSettings{48000, 2, 100, -20, 2, 200, 1000}, CompressorSettings{8000, 2, 1, -25, 3.7, 1, 1},
          CompressorSettings{44100, 2, 17, -15, 1, 20, 30}}) {
        CAudioCompressorProtoType2 compressor;
        PlainEnvelope plainLeft(settings), plainRight(settings);
        const double threshold = std::pow(10.0, settings.thresholdDb * 0.1);
        for (u32 block = 0; block < 60; ++block) {
            const std::size_t count = 1 + block * 137 % 900;
            const Samples left = Noise(count, block % 5 == 4 ? 0.0f : float(block % 7) / 6, block);
            const Samples right = Tone(count, 0.003, block % 4 * 0.2);
            const std::vector<double> leftEnvelope = plainLeft.Follow(left), rightEnvelope = plainRight.Follow(right);

            Samples input, expected;
            for (std::size_t i = 0; i < count; ++i) {
                const double level = ToFloat(std::max(leftEnvelope[i], rightEnvelope[i]));
                const float gain = level <= threshold ? 1.0f : float(std::pow(threshold / level, 1 / settings.ratio));
                input.insert(input.end(), {left[i], right[i]});
                expected.insert(expected.end(), {left[i] * gain, right[i] * gain});
            }
            ASSERT_TRUE(SameBits(Compressed(compressor, settings, input), expected)) << "block " << block;
        }
    }
}

TEST(PowerCurve, AgreesWithPowToTheLastBit)
{
    for (const double exponent : {1.0, 0.5, 0.27, 0.0001, 3.0}) {
        PowerCurve curve(exponent);
        double x = 0.1;
        for (const float step : Noise(200'000, 0.004f)) {
            x *= 1.0 + step;
            ASSERT_EQ(curve(x), float(std::pow(x, exponent))) << x << " ^ " << exponent;
        }
    }
}
