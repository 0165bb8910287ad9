// What all benchmarks share: one signal, and one way to report speed.
#pragma once

#include "qrw/Types.h"

#include <benchmark/benchmark.h>

#include <span>

namespace Bench {

inline constexpr u32 kSampleRate = 48000;
inline constexpr u32 kChannels = 2;
inline constexpr std::size_t kBlockFrames = 4096;
inline constexpr std::size_t kFrames = 120 * kBlockFrames; ///< A little over ten seconds.

/// kFrames interleaved frames that behave like speech: voiced syllables and pauses over faint noise. The first half
/// second is noise alone.
std::span<const float> Speech();

/// Adds the column x_real_time, for a benchmark that works through this many frames in each iteration.
void ReportTimesRealTime(benchmark::State& state, std::size_t frames = kFrames);

} // namespace Bench
