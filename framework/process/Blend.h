// The blend protocol, compiled once for all blend effects: the checks, the buffer locks and the positions.
#pragma once

#include "qrw/Effect.h"

#include <span>

namespace QRWApiLib {

/// Below this position input B cannot be heard.
inline constexpr double kBlendSilentPosition = 0.0001;

/// What a blend kernel works on. `out` may be `a` or `b`, so a sample is read before its place is written.
struct BlendBlock {
    std::span<const float> a;
    std::span<const float> b;
    std::span<float> out;
    i32 frames;
    u32 channels;
    /// Both in 0..1. The end is the position of the frame after the block.
    double startPos;
    double endPos;
};

struct IQRWCPP_BlendKernel {
    /// Runs with no lock of the object held; a kernel copies its settings under the read lock, once.
    virtual HRESULT BlendSamples(const BlendBlock& block) = 0;

protected:
    ~IQRWCPP_BlendKernel() = default;
};

struct BlendOperand {
    const QRW_AUDIOMEDIATYPE* type;
    IQRW_MemoryBuffer* buffer;
};

HRESULT RunBlend(IQRW_Effect_WaveBlendEffect& effect, IQRWCPP_BlendKernel& kernel, double startPos, double endPos,
                 BlendOperand a, BlendOperand b, BlendOperand out);

/// The inputs that are heard between two positions of a transition from A to B.
u32 InputsOfTransition(double startPos, double endPos);

} // namespace QRWApiLib
