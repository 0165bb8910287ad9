#pragma once

#include "dsp/Fft.h"

#include <array>
#include <span>

/// A spectral gate for one channel. It learns the mean log power of every bin from noise, then keeps only the bins that
/// rise far enough above it. All its memory (about 70 KB) is inside it, so nothing can fail. It needs the FFT tables.
///
/// To learn: ClearNoiseStatistics, ProcessBlock(true) for each block of noise, FinishNoiseProfile.
/// To clean: ResetOverlapBuffers at the start and after every jump, then ProcessBlock(false) for each block.
class CNoiseReduction {
public:
    static constexpr std::size_t kBlockFrames = 2048;
    static constexpr std::size_t kLookAheadFrames = 1024;
    static constexpr std::size_t kWindowFrames = kBlockFrames + kLookAheadFrames;
    static constexpr std::size_t kBins = kBlockFrames / 2;

    /// QRW_CPU_SSE selects the single-precision transform, QRW_CPU_SSE2 the approximate logarithm and average.
    explicit CNoiseReduction(u32 cpuFeatures);

    /// A bin is kept when its natural log power is at least threshold / 2 above the profile.
    void SetThreshold(i32 threshold) { m_threshold = threshold; }

    /// The caller fills both before each ProcessBlock: a block, and the samples that follow it.
    std::span<float, kBlockFrames> Block() { return std::span(m_samples).first<kBlockFrames>(); }
    std::span<float, kLookAheadFrames> LookAhead() { return std::span(m_samples).last<kLookAheadFrames>(); }
    /// The two as one.
    std::span<float, kWindowFrames> Window() { return m_samples; }

    /// Learns from the block, or replaces it with the cleaned samples of the same positions. The look-ahead stays.
    void ProcessBlock(bool analyse);

    void ClearNoiseStatistics();
    void FinishNoiseProfile();
    std::span<const float, kBins> NoiseProfile() const { return m_profile; }

    /// The bins' gains keep their history.
    void ResetOverlapBuffers() { m_overlap.fill(0.0f); }

private:
    using Frame = std::span<const float, kBlockFrames>;
    /// Not aligned for vectors: on 32-bit Windows the compiler trusts `new` for 16 bytes, but the heap gives only 8.
    template <std::size_t kCount>
    using Floats = std::array<float, kCount>;

    void AnalyzeFrame(Frame frame);
    void ProcessFrame(Frame frame);
    void MeasureLogPower(Frame frame);
    void UpdateMask();

    FftPrecision m_precision;
    bool m_approximate;
    i32 m_threshold = 0;
    u32 m_analysedFrames = 0;

    Floats<kWindowFrames> m_samples{};
    Floats<kLookAheadFrames> m_overlap{}; ///< The second half of the frame before.
    Floats<kBins> m_sums{};
    Floats<kBins> m_profile{};
    Floats<kBins + 1> m_mask{}; ///< The gain of each bin. The last, at the Nyquist frequency, stays 0.

    Floats<kBlockFrames> m_frame;
    Floats<kBlockFrames> m_unusedImaginary;
    Floats<2 * kBlockFrames> m_scratch;
    Floats<kBins> m_power;
    Floats<kBins> m_logPower;
};
