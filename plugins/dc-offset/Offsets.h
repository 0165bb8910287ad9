// The kernels of subtract mode, on interleaved samples. Each span of doubles has one entry for each channel.
#pragma once

#include <span>

/// Adds every sample, times `weight`, to its channel's sum. The products are rounded to floats.
void AddToChannelSums(std::span<const float> samples, float weight, std::span<double> sums);

void SubtractOffsets(std::span<float> samples, std::span<const double> offsets);
