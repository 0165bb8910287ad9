#pragma once

#include "qrw/Types.h"

#include <span>
#include <utility>

enum class BiquadType : u32 {
    LowPass = 0,
    HighPass = 1,
    BandPassPeakQ = 2,
    BandPass = 3,
    Notch = 4,
    AllPass = 5,
    Peaking = 6,
    PeakingAlias = 7,
    LowShelf = 8,
    HighShelf = 9,
};

/// Not normalised: every output is multiplied by 1 / a0 instead. The defaults pass the signal through.
struct BiquadCoefficients {
    float a0Reciprocal = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

/// One second-order section in direct form I. It keeps its history between blocks and across a new design.
class CIIRUnitBase {
public:
    /// Designs the section with the Audio EQ Cookbook's formulas, except that the peaks and shelves take
    /// 10^(gainDb / 20) for their A. An unknown type changes nothing.
    void Setup(i32 sampleRate, float q, float frequencyHz, float gainDb, BiquadType type);

    const BiquadCoefficients& Coefficients() const { return m_coefficients; }
    void SetCoefficients(const BiquadCoefficients& coefficients) { m_coefficients = coefficients; }

    /// The output has room for the whole input, and may be the input itself.
    void Process(std::span<const float> input, std::span<float> output);

    /// Filters neighbouring channels of interleaved frames in place, section i taking channel firstChannel + i. The
    /// samples are those of Process, but two channels take the time of one.
    static void ProcessInterleaved(std::span<CIIRUnitBase> sections, std::span<float> frames, u32 channelCount,
                                   u32 firstChannel = 0);

private:
    struct Lane;
    static void ProcessPair(const Lane& left, const Lane& right, std::size_t count, std::size_t stride);

    BiquadCoefficients m_coefficients;
    float m_x2 = 0.0f;
    float m_x1 = 0.0f;
    float m_y2 = 0.0f;
    float m_y1 = 0.0f;
};

/// The notch of Setup with its coefficients and history in double precision. Rounded to floats, a notch far narrower
/// than its centre frequency has its poles further off its zeros than it is wide, and rings or grows instead.
class PreciseBiquad {
public:
    /// As in BiquadCoefficients.
    struct Coefficients {
        double a0Reciprocal;
        double a1;
        double a2;
        double b0;
        double b1;
        double b2;
    };

    static PreciseBiquad Notch(i32 sampleRate, double q, double frequencyHz);

    const Coefficients& GetCoefficients() const { return m_coefficients; }

    double Process(double x)
    {
        const Coefficients& c = m_coefficients;
        const double y = (c.b0 * x + c.b1 * m_x1 + c.b2 * m_x2 - c.a1 * m_y1 - c.a2 * m_y2) * c.a0Reciprocal;
        m_x2 = std::exchange(m_x1, x);
        m_y2 = std::exchange(m_y1, y);
        return y;
    }

private:
    explicit PreciseBiquad(const Coefficients& coefficients) : m_coefficients(coefficients) {}

    Coefficients m_coefficients;
    double m_x2 = 0.0;
    double m_x1 = 0.0;
    double m_y2 = 0.0;
    double m_y1 = 0.0;
};
