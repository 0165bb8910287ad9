/*
 * Sums the samples of each channel, and takes a constant off each channel. Both kernels read the
 * channel count from the size of the span of doubles, so the samples must begin with channel 0.
 */
#include "plugins/dc-offset/Offsets.h"

#include "qrw/MediaType.h"

#include <algorithm>

void AddToChannelSums(std::span<const float> samples, float weight, std::span<double> sums)
{
    for (std::size_t channel = 0; channel < sums.size(); ++channel) {
        double sum = sums[channel];
        for (std::size_t i = channel; i < samples.size(); i += sums.size())
            sum += samples[i] * weight;
        sums[channel] = sum;
    }
}

void SubtractOffsets(std::span<float> samples, std::span<const double> offsets)
{
    // Written out for several frames, the offsets make a loop that is long enough for vectors in any layout.
    constexpr std::size_t kTileFrames = 16;
    // For stereo, 16 frames make 32 entries, and each full pass takes 32 samples, so the next one
    // begins at channel 0 again. There must be from one to QRW_MAX_CHANNELS offsets.
    double tile[kTileFrames * QRW_MAX_CHANNELS];
    for (std::size_t frame = 0; frame < kTileFrames; ++frame)
        std::ranges::copy(offsets, tile + frame * offsets.size());

    while (!samples.empty()) {
        const std::size_t count = std::min(samples.size(), kTileFrames * offsets.size());
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = float(samples[i] - tile[i]);
        samples = samples.subspan(count);
    }
}
