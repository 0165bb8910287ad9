/*
 * Times the processing engines by direct calls, with no module or host around them. Each benchmark
 * sets its engines up before the timed loop and keeps them through all iterations, so their
 * history carries over from one pass of the signal to the next. Most feed the signal through
 * RunBlocks; noise reduction has its own loop because it also needs the block that follows.
 */
#include "bench/Bench.h"
#include "dsp/Biquad.h"
#include "dsp/Compressor.h"
#include "dsp/NoiseReduction.h"
#include "dsp/TimeDomainStretch.h"
#include "qrw/SystemSetting.h"

#include <algorithm>
#include <vector>

namespace Bench {
namespace {

/// Times `process`, which gets a copy of each block of the signal in turn.
void RunBlocks(benchmark::State& state, std::span<const float> signal, auto process)
{
    // The engines may overwrite this copy, so the signal itself stays intact for the next
    // iteration.
    std::vector<float> block(kBlockFrames * kChannels);
    for (auto _ : state) {
        // The signal must hold a whole number of blocks, as kFrames does with 120, or the last
        // copy would read past its end.
        for (std::size_t start = 0; start < signal.size(); start += block.size()) {
            std::copy_n(&signal[start], block.size(), block.begin());
            process(std::span(block));
            // Makes the compiler treat the block as read, so that it cannot drop the work whose
            // result nobody uses.
            benchmark::ClobberMemory();
        }
    }
    ReportTimesRealTime(state);
}

void HighPass(benchmark::State& state, bool silence)
{
    // After a click, the history decays into the denormals and never leaves them.
    std::vector<float> click(kFrames * kChannels);
    // Only the first frame is set. The value is still a normal float, far above the smallest one
    // of about 1.2e-38, so the decay has to pass into the denormals.
    std::fill_n(click.begin(), kChannels, 1e-30f);

    CIIRUnitBase sections[kChannels];
    for (CIIRUnitBase& section : sections)
        section.Setup(kSampleRate, 0.74f, 10.0f, 0.0f, BiquadType::HighPass);
    RunBlocks(state, silence ? click : Speech(),
              [&](std::span<float> block) { CIIRUnitBase::ProcessInterleaved(sections, block, kChannels); });
}
BENCHMARK_CAPTURE(HighPass, speech, false);
BENCHMARK_CAPTURE(HighPass, silence, true);

void Compressor(benchmark::State& state)
{
    CAudioCompressorProtoType2 compressor;
    compressor.Setup({kSampleRate, kChannels, 100, -12.0, 2.0, 200.0, 1000.0}, false);
    RunBlocks(state, Speech(), [&](std::span<float> block) { compressor.Process(block); });
}
BENCHMARK(Compressor);

void NoiseReduction(benchmark::State& state, u32 cpuFeatures)
{
    InitFftTables();
    std::vector engines(kChannels, CNoiseReduction(cpuFeatures));
    const auto run = [&](std::span<const float> signal, bool analyse) {
        constexpr std::size_t kBlock = CNoiseReduction::kBlockFrames;
        const std::size_t frames = signal.size() / kChannels;
        // A block is processed only if a full block follows it as look-ahead, so the last one is
        // never processed itself.
        for (std::size_t start = 0; start + 2 * kBlock <= frames; start += kBlock) {
            for (u32 c = 0; c < kChannels; ++c) {
                // Picks one channel out of the interleaved frames: with two channels, frame 3 of
                // channel 1 is sample 7.
                const auto fill = [&](std::span<float> buffer, std::size_t first) {
                    for (std::size_t i = 0; i < buffer.size(); ++i)
                        buffer[i] = signal[(first + i) * kChannels + c];
                };
                fill(engines[c].Block(), start);
                fill(engines[c].LookAhead(), start + kBlock);
                engines[c].ProcessBlock(analyse);
            }
        }
    };

    // The signal opens with half a second of noise alone, 24000 frames or 48000 samples, and the
    // profile is learnt from just that. Learning is finished before the timed loop, which runs
    // without analysis.
    run(Speech().first(kSampleRate / 2 * kChannels), true);
    for (CNoiseReduction& engine : engines) {
        engine.FinishNoiseProfile();
        engine.SetThreshold(5);
    }
    for (auto _ : state)
        run(Speech(), false);
    // Leaves out the final block, which served only as look-ahead.
    ReportTimesRealTime(state, kFrames - CNoiseReduction::kBlockFrames);
}
BENCHMARK_CAPTURE(NoiseReduction, scalar, 0);
BENCHMARK_CAPTURE(NoiseReduction, sse2, QRW_CPU_SSE | QRW_CPU_SSE2);

void OverlapStretch(benchmark::State& state, SearchLanes lanes)
{
    // Ends the benchmark before an engine is built with vectors that the processor lacks. This
    // relies on the enumerators rising with width.
    if (lanes > WidestSearchLanes())
        return state.SkipWithError("This processor has no such vectors.");
    // The list spells out one engine per channel, so it has to change together with kChannels.
    CTimeDomainStretch engines[kChannels] = {CTimeDomainStretch(lanes), CTimeDomainStretch(lanes)};
    for (CTimeDomainStretch& engine : engines)
        engine.SetParameters(1.25, kSampleRate);
    RunBlocks(state, Speech(), [&](std::span<float> block) {
        for (u32 c = 0; c < kChannels; ++c) {
            engines[c].AppendInput(block, kChannels, c);
            engines[c].Process();
            engines[c].TakeOutput(block, kChannels, c);
        }
    });
}
BENCHMARK_CAPTURE(OverlapStretch, sse2, SearchLanes::Sse2);
BENCHMARK_CAPTURE(OverlapStretch, avx2, SearchLanes::Avx2);

/// Every start of the module pays for this.
void FftTables(benchmark::State& state)
{
    // The release comes first so that each iteration starts without tables; the time covers both
    // calls.
    for (auto _ : state) {
        FreeFftTables();
        InitFftTables();
    }
}
BENCHMARK(FftTables);

} // namespace
} // namespace Bench
