#include "dsp/NoiseReduction.h"

#include "dsp/Lanes.h"
#include "qrw/SystemSetting.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <xmmintrin.h>

namespace {

/// The processor's estimate, refined by one Newton step.
Float4 Reciprocal(Float4 x)
{
    const Float4 estimate = _mm_rcp_ps(x);
    return estimate + estimate - x * estimate * estimate;
}

/// Splits off the exponent and takes a short series around the middle of the mantissa's range. 0 answers 0.
Float4 LogOfFour(Float4 x)
{
    constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
    const Int4 bits = Int4(x);
    const Float4 exponent = __builtin_convertvector((bits >> 23) - 127, Float4);
    const Float4 mantissa = Float4((bits & 0x7FFFFF) | 0x3F800000);
    const Float4 t = (mantissa - kSqrt2) * Reciprocal(mantissa + kSqrt2);
    const Float4 t2 = t * t;
    const Float4 series = ((t2 * 0.423449f + 0.6661424f) * t2 + 2.0000029f) * t;
    return x == 0.0f ? Float4{} : (exponent + 0.5f) * std::numbers::ln2_v<float> + series;
}

} // namespace

CNoiseReduction::CNoiseReduction(u32 cpuFeatures)
    : m_precision(cpuFeatures & QRW_CPU_SSE ? FftPrecision::Single : FftPrecision::Double),
      m_approximate(cpuFeatures & QRW_CPU_SSE2)
{
}

void CNoiseReduction::ProcessBlock(bool analyse)
{
    // Two frames that overlap by half. Each one's output replaces only samples that the next does not read.
    constexpr std::size_t kHop = kLookAheadFrames;
    for (std::size_t start = 0; start < kBlockFrames; start += kHop) {
        const Frame frame(&m_samples[start], kBlockFrames);
        std::ranges::copy(frame, m_frame.begin());
        if (analyse) {
            AnalyzeFrame(frame);
        } else {
            ProcessFrame(frame);
            for (std::size_t i = 0; i < kHop; ++i)
                m_samples[start + i] = m_overlap[i] + m_frame[i];
        }
        std::copy_n(&m_frame[kHop], kHop, m_overlap.begin());
    }
}

void CNoiseReduction::ClearNoiseStatistics()
{
    m_sums.fill(0.0f);
    m_analysedFrames = 0;
}

void CNoiseReduction::FinishNoiseProfile()
{
    if (m_analysedFrames == 0)
        return m_profile.fill(0.0f);
    const float reciprocal = Reciprocal(Splat4(float(m_analysedFrames)))[0];
    for (std::size_t k = 0; k < kBins; ++k)
        m_profile[k] = m_approximate ? m_sums[k] * reciprocal : float(double(m_sums[k]) / m_analysedFrames);
}

// The profile is learnt without a window, although the decisions are taken with one.
void CNoiseReduction::AnalyzeFrame(Frame frame)
{
    MeasureLogPower(frame);
    for (std::size_t k = 0; k < kBins; ++k)
        m_sums[k] += m_logPower[k];
    ++m_analysedFrames;
}

// Starts with a copy of the frame in m_frame, and leaves the gated and windowed frame there.
void CNoiseReduction::ProcessFrame(Frame frame)
{
    ApplyWindowTable(WindowType::Hann, m_frame);
    MeasureLogPower(m_frame);
    UpdateMask();

    const auto real = std::span(m_scratch).first<kBlockFrames>();
    const auto imaginary = std::span(m_scratch).last<kBlockFrames>();
    ComplexFft(FftDirection::Forward, m_precision, frame, {}, real, imaginary);
    for (std::size_t k = 0; k < kBins; ++k) {
        real[k] *= m_mask[k];
        imaginary[k] *= m_mask[k];
        real[kBins + k] *= m_mask[kBins - k];
        imaginary[kBins + k] *= m_mask[kBins - k];
    }
    ComplexFft(FftDirection::Inverse, m_precision, real, imaginary, m_frame, m_unusedImaginary);
    ApplyWindowTable(WindowType::Hann, m_frame);
}

void CNoiseReduction::MeasureLogPower(Frame frame)
{
    PowerSpectrum(m_precision, frame, m_power, m_scratch);
    if (m_approximate) {
        for (std::size_t k = 0; k < kBins; k += 4)
            Store4(&m_logPower[k], LogOfFour(Load4(&m_power[k])));
    } else {
        for (std::size_t k = 0; k < kBins; ++k)
            m_logPower[k] = m_power[k] == 0.0f ? 0.0f : float(std::log(double(m_power[k])));
    }
}

void CNoiseReduction::UpdateMask()
{
    // Which bins pass is close to random, so the tests are joined with & rather than with branches.
    const double margin = 0.5 * m_threshold;
    for (std::size_t k = 0; k < kBins; ++k) {
        const bool keep = (m_power[k] != 0.0f) & (m_logPower[k] >= m_profile[k] + margin);
        m_mask[k] = 0.5f * m_mask[k] + 0.5f * float(keep);
    }

    // A bin that has just opened among closed neighbours would be heard as a chirp.
    const auto closed = [&](std::size_t k) { return m_mask[k] < 0.1; };
    for (std::size_t k = 2; k <= kBins - 2; ++k) {
        const bool justOpened = (m_mask[k] >= 0.5f) & (m_mask[k] <= 0.55);
        if (justOpened & closed(k - 2) & closed(k - 1) & closed(k + 1) & closed(k + 2))
            m_mask[k] = 0.0f;
    }
}
