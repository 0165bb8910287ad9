/*
 * Gathers the peak over all channels and the sums for each channel as pieces arrive, then turns
 * the sums into the loudest channel's mean and RMS. Each piece has to start at the first channel,
 * because a sample's place in it decides its channel.
 */
#include "plugins/level/LevelMeter.h"

#include "plugins/common/Gain.h"

#include <algorithm>
#include <cmath>

void LevelMeter::Sums::Add(double sample)
{
    magnitudes += std::fabs(sample);
    squares += sample * sample;
}

void LevelMeter::Add(std::span<const float> interleaved)
{
    m_peak = FindPeak(interleaved, m_peak);
    for (u32 channel = 0; channel < m_channels; ++channel) {
        Sums sums = m_sums[channel];
        for (std::size_t i = channel; i < interleaved.size(); i += m_channels)
            sums.Add(interleaved[i]);
        m_sums[channel] = sums;
    }
}

Levels LevelMeter::Finish(i64 frames) const
{
    Levels levels{.peak = m_peak};
    // Without frames the span is empty, which avoids a division by zero.
    for (const Sums& sums : std::span(m_sums).first(frames > 0 ? m_channels : 0)) {
        levels.meanAbs = std::max(float(sums.magnitudes / double(frames)), levels.meanAbs);
        levels.rms = std::max(float(std::sqrt(sums.squares / double(frames))), levels.rms);
    }
    // The mean and the RMS may come from different channels, as each maximum is taken on its own.
    return levels;
}
