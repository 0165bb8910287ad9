// Kernels that apply a gain to interleaved samples.
#pragma once

#include "qrw/Types.h"

#include <span>

/// Never infinite: the gain that a barely sounding content calls for would turn its zeros into NaNs.
float ToFloatGain(double gain);

void Scale(std::span<float> samples, float gain);

/// out = in * gainOf(frame), one gain for all the channels of a frame. `out` may be `in`.
template <class GainOf>
void ScaleFrames(std::span<const float> in, std::span<float> out, u32 channels, GainOf gainOf)
{
    for (std::size_t first = 0, frame = 0; first < out.size(); first += channels, ++frame) {
        const float gain = gainOf(i64(frame));
        for (std::size_t i = first; i < first + channels; ++i)
            out[i] = in[i] * gain;
    }
}

/// The largest magnitude among the samples, or `peak` if that is larger. A NaN counts for nothing.
float FindPeak(std::span<const float> samples, float peak);
