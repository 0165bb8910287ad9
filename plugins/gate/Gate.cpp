#include "plugins/gate/Gate.h"

#include <bit>
#include <cmath>

void ApplyGates(std::span<float> samples, std::span<Gate> gates, float threshold, i64 holdFrames)
{
    for (std::size_t channel = 0; channel < gates.size(); ++channel) {
        auto [quietRun, closed] = gates[channel];
        // Masks instead of branches: a signal crosses the threshold too often for any prediction.
        for (std::size_t i = channel; i < samples.size(); i += gates.size()) {
            const bool quiet = std::fabs(samples[i]) < threshold;
            quietRun = (quietRun + 1) & -i64{quiet};
            closed = quiet & (closed | (quietRun > holdFrames));
            samples[i] = std::bit_cast<float>(std::bit_cast<u32>(samples[i]) & (u32{closed} - 1));
        }
        gates[channel] = {quietRun, closed};
    }
}
