// Kernels that apply a gain to interleaved samples.
#pragma once

#include "qrw/Types.h"

#include <span>

void Scale(std::span<float> samples, float gain);

/// The largest magnitude among the samples, or `peak` if that is larger. A NaN counts for nothing.
float FindPeak(std::span<const float> samples, float peak);

/// out = a * gainA + b * gainB, summed in double and rounded once. `out` may be either input.
inline void Mix(const float* a, float gainA, const float* b, float gainB, float* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = float(double(a[i]) * gainA + double(b[i]) * gainB);
}
