/*
 * Builds the shared test signal once, on first use, and turns frame counts into a speed figure.
 * The random seed is fixed, so a rerun of the same build measures the same samples.
 */
#include "bench/Bench.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace Bench {
namespace {

std::vector<float> MakeSpeech()
{
    constexpr double kTurn = 2.0 * std::numbers::pi;
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.002);
    std::vector<float> samples;
    double phase = 0.0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double seconds = double(i) / kSampleRate;
        // The pitch swings between 110 and 170 Hz. Summing the phase step by step keeps the wave
        // continuous while it does.
        phase += kTurn * (140.0 + 30.0 * std::sin(kTurn * 0.7 * seconds)) / kSampleRate;
        double voice = 0.0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            voice += std::sin(harmonic * phase) / harmonic;
        const bool pause = std::fmod(seconds, 2.5) < 0.5;
        const double loudness = pause ? 0.0 : std::max(std::sin(kTurn * 4.0 * seconds), 0.0);
        for (u32 c = 0; c < kChannels; ++c)
            samples.push_back(float(voice * loudness * (0.4 - 0.1 * c) + noise(random)));
    }
    return samples;
}

} // namespace

std::span<const float> Speech()
{
    static const std::vector<float> samples = MakeSpeech();
    return samples;
}

void ReportTimesRealTime(benchmark::State& state, std::size_t frames)
{
    // The library multiplies by the iterations and divides by the time: 10.24 seconds of sound
    // handled in 0.01 seconds reads as 1024.
    state.counters["x_real_time"] = {double(frames) / kSampleRate, benchmark::Counter::kIsIterationInvariantRate};
}

} // namespace Bench
