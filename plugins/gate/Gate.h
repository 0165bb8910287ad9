#pragma once

#include "qrw/Types.h"

#include <span>

/// The gate of one channel. It starts open.
struct Gate {
    i64 quietRun = 0;
    bool closed = false;
};

/// Silences a channel once more than holdFrames of its samples in a row have been below the threshold, until one is
/// not. There is a gate for each channel of the interleaved samples.
void ApplyGates(std::span<float> samples, std::span<Gate> gates, float threshold, i64 holdFrames);
