#pragma once

#include "base/ExtendedPrecision.h"
#include "framework/process/Blend.h"

#include <cmath>

struct MixGains {
    float a;
    float b;
};

/// out = a * gains.a + b * gains.b, with the gains that gainsAt(position) gives for each frame. The sum is rounded
/// once.
template <class GainsAt>
void MixAlong(const QRWApiLib::BlendBlock& block, GainsAt gainsAt)
{
    const auto mix = [&](float position, std::size_t first, std::size_t count) {
        const MixGains gains = gainsAt(position);
        for (std::size_t i = first; i < first + count; ++i)
            block.out[i] = float(double(block.a[i]) * gains.a + double(block.b[i]) * gains.b);
    };
    const float start = float(block.startPos);
    const float travel = float(block.endPos) - start;
    if (std::fabs(travel) < 1e-6) {
        mix(start, 0, block.out.size());
        return;
    }
    const float frames = float(block.frames);
    Corvane::Base::InExtendedPrecision([&] {
        for (i32 frame = 0; frame < block.frames; ++frame) {
            const float position = float(start + static_cast<long double>(travel) * frame / frames);
            mix(position, std::size_t(frame) * block.channels, block.channels);
        }
    });
}
