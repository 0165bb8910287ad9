// Calling an effect on plain samples. Only the layout and the rate of `type` count; the spans give the length.
#pragma once

#include "host/Host.h"
#include "qrw/Effect.h"

#include <span>

namespace StandIn {

/// `out` may be `a` or `b`, and the effect then gets the same buffer for both.
HRESULT Blend(Host& host, IQRW_Effect_WaveBlendEffect& effect, double startPos, double endPos,
              const QRW_AUDIOMEDIATYPE& type, std::span<float> a, std::span<float> b, std::span<float> out);

/// Where `block` lies in a whole of `wholeFrames`, as a blend's start and end positions.
struct BlendPositions {
    double start;
    double end;
};
BlendPositions PositionsOf(const QRW_AUDIOMEDIATYPE& block, i64 wholeFrames);

/// In place. An effect that says that it is bypassed is not called.
HRESULT Apply(Host& host, IQRW_Effect_WaveEffect& effect, const QRW_AUDIOMEDIATYPE& type, std::span<float> samples);

} // namespace StandIn
