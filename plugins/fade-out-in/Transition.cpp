/*
 * Renders a block of a transition whose position may run forwards, backwards or stand still.
 * RenderTransition cuts the block into runs that each lie in one region, asking Locate where a run
 * starts and which boundary ends it. Fade then scales input A or B for that run, or the output is
 * filled with silence.
 */
#include "plugins/fade-out-in/Transition.h"

#include "base/Numeric.h"
#include "dsp/FadeCurve.h"
#include "plugins/common/Gain.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

enum class Region { kFadeOut, kGap, kFadeIn };

/// Where a position lies, and the boundary at which it will leave that region, if it does.
struct Place {
    Region region;
    std::optional<double> boundary;
};

// A position exactly on a boundary counts as the region that the motion enters, so going up from
// low is already the gap, and going down from high is too. Otherwise the distance to the boundary
// would be zero.
Place Locate(double position, double travel, double low, double high)
{
    const bool hasFades = low > 0.0 && high < 1.0;
    if (hasFades && travel < 0.0) {
        if (position > high)
            return {Region::kFadeIn, high};
        return position > low ? Place{Region::kGap, low} : Place{Region::kFadeOut};
    }
    Place place = position < low    ? Place{Region::kFadeOut, low}
                  : position < high ? Place{Region::kGap, high}
                                    : Place{Region::kFadeIn};
    // A block that stands still, or a gap that leaves no room for fades, crosses no boundary, so
    // its first position decides for the whole block.
    if (!(hasFades && travel > 0.0))
        place.boundary.reset();
    return place;
}

/// One run of frames, along the curve from `from` at its first frame to `to` at the frame after its last.
void Fade(std::span<const float> in, std::span<float> out, u32 channels, i32 frames, float from, float to,
          float exponent)
{
    const double travel = to - from;
    // Frame 0 gets `from` and the last frame stops one step short of `to`, where the next run
    // begins.
    ScaleFrames(in, out, channels,
                [=](i64 frame) { return FadeCurve(float(double(frame) * travel / frames + from), exponent); });
}

} // namespace

void RenderTransition(const QRWApiLib::BlendBlock& block, const TransitionShape& shape)
{
    const double low = 0.5 - shape.gap * 0.5;
    const double high = 0.5 + shape.gap * 0.5;
    const double frames = block.frames;
    const double travel = block.endPos - block.startPos;
    const double step = travel / frames;
    // The lower limit keeps the divisor away from zero. In a block that moves less than 1 / frames
    // it makes the distance too small, which only yields more and shorter runs, each located
    // afresh.
    const double reach = std::max(1.0 / frames, std::fabs(travel));

    for (i32 first = 0, run = 0; first < block.frames; first += run) {
        const double from = first * step + block.startPos;
        const Place place = Locate(from, travel, low, high);
        run = block.frames - first;
        if (place.boundary) {
            // With a gap of 0.1, a block of 100 frames from 0.4 to 0.5 is 0.05 away from low: 100
            // * 0.05 / 0.1 gives a run of 50 frames, and the other 50 are silent.
            const double distance = std::min(frames * std::fabs(from - *place.boundary) / reach, frames);
            // At least one frame, or the loop would not advance when the distance rounds to 0.
            run = std::clamp(Corvane::Base::RoundToInt(distance), 1, run);
        }
        const double to = float((first + run) * step + block.startPos);

        const std::size_t offset = std::size_t(first) * block.channels;
        const std::span<float> out = block.out.subspan(offset, std::size_t(run) * block.channels);
        switch (place.region) {
        // The fade-out goes from 1 at position 0 to 0 at low; with low at 0.45, position 0.225
        // gives 0.5.
        case Region::kFadeOut:
            Fade(block.a.subspan(offset), out, block.channels, run, float(1.0 - from / low), float(1.0 - to / low),
                 shape.fadeOutCurve);
            break;
        case Region::kGap:
            std::ranges::fill(out, 0.0f);
            break;
        // The mirror image: 0 at high and 1 at position 1, so with high at 0.55, position 0.775
        // gives 0.5.
        case Region::kFadeIn:
            Fade(block.b.subspan(offset), out, block.channels, run, float((from - high) / (1.0 - high)),
                 float((to - high) / (1.0 - high)), shape.fadeInCurve);
            break;
        }
    }
}
