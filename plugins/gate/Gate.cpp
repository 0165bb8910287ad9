#include "plugins/gate/Gate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <xmmintrin.h>

namespace {

/// The gates one sample at a time: for what is left after the groups, and for holds shorter than a group.
void GateSamples(std::span<float> samples, std::span<Gate> gates, float threshold, i64 holdFrames)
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

u64 LowBits(i64 count)
{
    return count >= 64 ? ~u64{0} : (u64{1} << count) - 1;
}

/// Bit i is set when sample i is below the threshold; a NaN is not, as in the comparison one sample at a time.
u64 QuietBits(std::span<const float> samples, float threshold)
{
    const __m128 sign = _mm_set1_ps(-0.0f), limit = _mm_set1_ps(threshold);
    const auto quad = [&](std::size_t i) {
        return u32(_mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(&samples[i])), limit)));
    };
    u64 bits = 0;
    std::size_t i = 0;
    for (; i + 16 <= samples.size(); i += 16)
        bits |= u64(quad(i) | quad(i + 4) << 4 | quad(i + 8) << 8 | quad(i + 12) << 12) << i;
    for (; i + 4 <= samples.size(); i += 4)
        bits |= u64(quad(i)) << i;
    for (; i < samples.size(); ++i)
        bits |= u64(std::fabs(samples[i]) < threshold) << i;
    return bits;
}

/// Sample i becomes 0.0 where bit i is set.
void Silence(std::span<float> samples, u64 bits)
{
    // In a pause every sample goes.
    if (bits == LowBits(i64(samples.size()))) {
        std::ranges::fill(samples, 0.0f);
        return;
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::bit_cast<float>(std::bit_cast<u32>(samples[i]) & (u32(bits >> i & 1) - 1));
}

} // namespace

void ApplyGates(std::span<float> samples, std::span<Gate> gates, float threshold, i64 holdFrames)
{
    const i64 channels = i64(gates.size());
    if (channels == 0)
        return;
    // The frames go in groups with one bit for each sample in a word, so that the channels are compared side by side
    // and each gate takes a group at once. A run that starts after a loud sample in a group stays within it, and
    // closes no gate unless the hold is shorter than the group.
    const i64 groupFrames = 64 / channels;
    if (holdFrames < groupFrames - 1)
        return GateSamples(samples, gates, threshold, holdFrames);
    const std::size_t groupSize = std::size_t(groupFrames * channels);
    u64 firstChannel = 0;
    std::array<u8, 64> frameOfBit{};
    for (std::size_t bit = 0; bit < groupSize; ++bit) {
        frameOfBit[bit] = u8(bit / std::size_t(channels));
        firstChannel |= u64{bit % std::size_t(channels) == 0} << bit;
    }

    std::size_t done = 0;
    for (; done + groupSize <= samples.size(); done += groupSize) {
        const std::span<float> group = samples.subspan(done, groupSize);
        const u64 quiet = QuietBits(group, threshold);
        u64 silenced = 0;
        for (i64 channel = 0; channel < channels; ++channel) {
            Gate& gate = gates[std::size_t(channel)];
            const u64 ofChannel = firstChannel << channel;
            const u64 loud = ~quiet & ofChannel;
            // Up to its first loud sample the channel goes on with the run that it brought.
            const i64 firstLoud = loud == 0 ? groupFrames : frameOfBit[std::size_t(std::countr_zero(loud))];
            const i64 firstSilent = gate.closed ? 0 : std::clamp<i64>(holdFrames - gate.quietRun, 0, firstLoud);
            silenced |= ofChannel & LowBits(firstLoud * channels) & ~LowBits(firstSilent * channels);
            if (loud == 0) {
                gate.quietRun += groupFrames;
                gate.closed |= gate.quietRun > holdFrames;
            } else {
                const i64 lastLoud = frameOfBit[std::size_t(63 - std::countl_zero(loud))];
                gate = {.quietRun = groupFrames - 1 - lastLoud, .closed = false};
            }
        }
        if (silenced != 0)
            Silence(group, silenced);
    }
    GateSamples(samples.subspan(done), gates, threshold, holdFrames);
}
