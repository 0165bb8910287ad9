/*
 * Carries out one blend call for any effect: RunBlend validates the operands, locks the three
 * buffers and hands plain sample spans to the kernel. The checks come first, so a rejected call
 * has neither locked nor invalidated a buffer. InputsOfTransition tells from the same two
 * positions which inputs a blend needs at all.
 */
#include "framework/process/Blend.h"

#include "framework/process/BufferLocks.h"

#include <algorithm>
#include <limits>

namespace QRWApiLib {

namespace {

constexpr double kBlendCompletePosition = 0.999;

// Leaves the sample formats to IsFormatSupported. Length and channels must match because RunBlend
// measures all three spans by the output type.
bool Fits(const QRW_AUDIOMEDIATYPE& input, const QRW_AUDIOMEDIATYPE& output)
{
    return input.frameCount == output.frameCount && input.channelMask == output.channelMask;
}

} // namespace

HRESULT RunBlend(IQRW_Effect_WaveBlendEffect& effect, IQRWCPP_BlendKernel& kernel, double startPos, double endPos,
                 BlendOperand a, BlendOperand b, BlendOperand out)
{
    if (!a.type || !b.type || !out.type || !a.buffer || !b.buffer || !out.buffer)
        return E_POINTER;
    const QRW_AUDIOMEDIATYPE& type = *out.type;
    // No buffer holds more frames than an i32 counts.
    const bool usableLength = type.frameCount > 0 && type.frameCount <= std::numeric_limits<i32>::max();
    if (!effect.IsFormatSupported(a.type->format, b.type->format, type.format) || !usableLength ||
        !Fits(*a.type, type) || !Fits(*b.type, type))
        return QRW_E_FORMAT_MISMATCH;
    QRW_RETURN_IF_FAILED(CheckBufferHolds(a.buffer, *a.type));
    QRW_RETURN_IF_FAILED(CheckBufferHolds(b.buffer, *b.type));
    QRW_RETURN_IF_FAILED(CheckBufferHolds(out.buffer, type));
    // When blending in place the output also holds an input, which Invalidate would allow the host
    // to discard.
    if (out.buffer != a.buffer && out.buffer != b.buffer)
        QRW_RETURN_IF_FAILED(out.buffer->Invalidate());

    const CQRWCPP_MemoryBufferModify lockOut(out.buffer);
    QRW_RETURN_IF_FAILED(lockOut.Result());
    const CQRWCPP_MemoryBufferReadOnly lockA(a.buffer);
    QRW_RETURN_IF_FAILED(lockA.Result());
    const CQRWCPP_MemoryBufferReadOnly lockB(b.buffer);
    QRW_RETURN_IF_FAILED(lockB.Result());
    // The guards stay alive until the kernel has returned. Positions outside 0..1 are pulled to
    // the nearer end, so -0.2 becomes 0.
    QRW_RETURN_IF_FAILED(kernel.BlendSamples({.a = lockA.Samples(type),
                                              .b = lockB.Samples(type),
                                              .out = lockOut.Samples(type),
                                              .frames = i32(type.frameCount),
                                              .channels = CountChannels(type.channelMask),
                                              .startPos = std::clamp(startPos, 0.0, 1.0),
                                              .endPos = std::clamp(endPos, 0.0, 1.0)}));
    return S_OK;
}

u32 InputsOfTransition(double startPos, double endPos)
{
    // Taking the larger position here and the smaller one below makes the direction irrelevant: 0
    // to 0.00005 needs A, 0.9995 to 1 needs B, and 0 to 0.5 or back needs both.
    if (std::max(startPos, endPos) < kBlendSilentPosition)
        return QRW_BLEND_NEEDS_A;
    return std::min(startPos, endPos) > kBlendCompletePosition ? QRW_BLEND_NEEDS_B : QRW_BLEND_NEEDS_BOTH;
}

} // namespace QRWApiLib
