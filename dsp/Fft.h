// Radix-2 transforms. They need the tables of FftTables.h.
#pragma once

#include "dsp/FftTables.h"

#include <span>

/// How the butterflies after the first two stages multiply: as the scalar path does, in double precision with one
/// rounding, or as the SSE path does, in floats. The results differ in their last bits.
enum class FftPrecision { Double, Single };

/// The discrete Fourier transform in natural order, the inverse scaled by 1 / n. The size n is a power of two from 4 to
/// 65536, an empty inputImaginary stands for zeros, and the outputs must not overlap the inputs.
void ComplexFft(FftDirection direction, FftPrecision precision, std::span<const float> inputReal,
                std::span<const float> inputImaginary, std::span<float> outputReal, std::span<float> outputImaginary);

/// The unscaled power of n real samples (n from 8) in n / 2 bins. Bin 0 holds the power at 0 Hz and the Nyquist power
/// together. The scratch holds 2n floats.
void PowerSpectrum(FftPrecision precision, std::span<const float> samples, std::span<float> power,
                   std::span<float> scratch);
