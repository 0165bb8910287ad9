/*
 * Designs second-order filter sections and runs them over audio, two at a time in the lanes of a
 * double vector. Setup rounds its intermediate values to float, computes on in double and stores
 * the result through SetCoefficients. Process and ProcessInterleaved only describe channels as
 * Lane values; ProcessPair does the recursion, loading both histories before its loop and storing
 * them after it. The blocks of a stream must therefore reach a section in order.
 */
#include "dsp/Biquad.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <numbers>

namespace {

/// Rounds to a float, for further arithmetic in double precision.
double Rounded(double value)
{
    return float(value);
}

BiquadCoefficients Section(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // a0 is rounded before the division and the quotient again after it, so the last bit can
    // differ from float(1.0 / a0).
    return {float(1.0 / Rounded(a0)), float(a1), float(a2), float(b0), float(b1), float(b2)};
}

} // namespace

void CIIRUnitBase::Setup(i32 sampleRate, float q, float frequencyHz, float gainDb, BiquadType type)
{
    // For 6 dB, a is about 1.995. The peaking filter's gain at its centre is a * a, about 3.98 or
    // 12 dB.
    const double a = Rounded(std::pow(10.0, gainDb / 20.0));
    const double w0 = Rounded(double(frequencyHz) / sampleRate * 2.0 * std::numbers::pi);
    const double sn = Rounded(std::sin(w0));
    const double cs = Rounded(std::cos(w0));
    const double alpha = Rounded(sn / (2.0 * q));
    // These types share their poles and differ only in the numerator. Peaks and shelves pass their
    // own a0 to a2, because the gain moves their poles.
    const auto withCommonPoles = [&](double b0, double b1, double b2) {
        return Section(b0, b1, b2, 1.0 + alpha, -2.0 * cs, 1.0 - alpha);
    };

    switch (type) {
    case BiquadType::LowPass:
        return SetCoefficients(withCommonPoles(0.5 * (1.0 - cs), 1.0 - cs, 0.5 * (1.0 - cs)));
    case BiquadType::HighPass:
        return SetCoefficients(withCommonPoles(0.5 * (1.0 + cs), -1.0 - cs, 0.5 * (1.0 + cs)));
    case BiquadType::BandPassPeakQ:
        // At the centre frequency this has a gain of q, where BandPass has a gain of 1.
        return SetCoefficients(withCommonPoles(alpha * q, 0.0, -alpha * q));
    case BiquadType::BandPass:
        return SetCoefficients(withCommonPoles(alpha, 0.0, -alpha));
    case BiquadType::Notch:
        return SetCoefficients(withCommonPoles(1.0, -2.0 * cs, 1.0));
    case BiquadType::AllPass:
        // The numerator is the denominator in reverse order, which gives a gain of 1 at every
        // frequency.
        return SetCoefficients(withCommonPoles(1.0 - alpha, -2.0 * cs, 1.0 + alpha));
    case BiquadType::Peaking:
    case BiquadType::PeakingAlias:
        return SetCoefficients(
            Section(1.0 + alpha * a, -2.0 * cs, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cs, 1.0 - alpha / a));
    case BiquadType::LowShelf:
    case BiquadType::HighShelf: {
        // The high shelf is the low shelf mirrored about a quarter of the sample rate.
        const double mirror = type == BiquadType::LowShelf ? 1.0 : -1.0;
        const double bs = Rounded(Rounded(Rounded(std::sqrt(a)) / q) * sn);
        // Mirroring turns w0 into pi - w0, which negates the cosine and keeps the sine. It also
        // flips the signs of b1 and a1 below.
        const double c1 = mirror * Rounded((a - 1.0) * cs);
        const double c2 = mirror * Rounded((a + 1.0) * cs);
        return SetCoefficients(Section(a * (a + 1.0 - c1 + bs), mirror * 2.0 * a * (a - 1.0 - c2),
                                       a * (a + 1.0 - c1 - bs), a + 1.0 + c1 + bs, mirror * -2.0 * (a - 1.0 + c2),
                                       a + 1.0 + c1 - bs));
    }
    }
}

PreciseBiquad PreciseBiquad::Notch(i32 sampleRate, double q, double frequencyHz)
{
    const double w0 = frequencyHz / sampleRate * 2.0 * std::numbers::pi;
    const double cs = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    return PreciseBiquad({1.0 / (1.0 + alpha), -2.0 * cs, 1.0 - alpha, 1.0, -2.0 * cs, 1.0});
}

// Borrows a section and points at the first sample of its channel; input and output may be the
// same.
struct CIIRUnitBase::Lane {
    CIIRUnitBase& section;
    const float* input;
    float* output;
};

// Each output waits for the one before it, so a second lane is free. A lone channel simply fills both.
void CIIRUnitBase::ProcessPair(const Lane& left, const Lane& right, std::size_t count, std::size_t stride)
{
    CIIRUnitBase& l = left.section;
    CIIRUnitBase& r = right.section;
    const auto both = [&](float BiquadCoefficients::*field) {
        return Double2{l.m_coefficients.*field, r.m_coefficients.*field};
    };
    const Double2 b0 = both(&BiquadCoefficients::b0), b1 = both(&BiquadCoefficients::b1);
    const Double2 b2 = both(&BiquadCoefficients::b2), scale = both(&BiquadCoefficients::a0Reciprocal);
    const Double2 a1 = both(&BiquadCoefficients::a1), a2 = both(&BiquadCoefficients::a2);
    Double2 x1{l.m_x1, r.m_x1}, x2{l.m_x2, r.m_x2}, y1{l.m_y1, r.m_y1}, y2{l.m_y2, r.m_y2};

    for (std::size_t i = 0; i < count * stride; i += stride) {
        // Both inputs are read before either output is stored, so filtering in place works.
        const Double2 x{left.input[i], right.input[i]};
        // The output is rounded to float before it is fed back. The history thus fits its float
        // members exactly, and cutting a stream into blocks does not change the samples.
        const Float4 y = _mm_cvtpd_ps((b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) * scale);
        left.output[i] = y[0];
        right.output[i] = y[1];
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = _mm_cvtps_pd(y);
    }

    const auto keepHistory = [&](CIIRUnitBase& section, int lane) {
        section.m_x1 = float(x1[lane]);
        section.m_x2 = float(x2[lane]);
        section.m_y1 = float(y1[lane]);
        section.m_y2 = float(y2[lane]);
    };
    // If both lanes are one section, the two calls store the same values.
    keepHistory(l, 0);
    keepHistory(r, 1);
}

void CIIRUnitBase::Process(std::span<const float> input, std::span<float> output)
{
    const Lane lane{*this, input.data(), output.data()};
    ProcessPair(lane, lane, input.size(), 1);
}

void CIIRUnitBase::ProcessInterleaved(std::span<CIIRUnitBase> sections, std::span<float> frames, u32 channelCount,
                                      u32 firstChannel)
{
    if (frames.empty())
        return;
    const auto lane = [&](std::size_t i) {
        float* samples = frames.data() + firstChannel + i;
        return Lane{sections[i], samples, samples};
    };
    // An odd last section is paired with itself: three sections run as (0, 1) and (2, 2). Samples
    // after the last whole frame stay untouched.
    for (std::size_t i = 0; i < sections.size(); i += 2)
        ProcessPair(lane(i), lane(std::min(i + 1, sections.size() - 1)), frames.size() / channelCount, channelCount);
}
