#pragma once

#include "qrw/Types.h"

#include <span>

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
