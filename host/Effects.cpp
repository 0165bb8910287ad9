/*
 * Lets effects run on plain spans of floats by wrapping them in host buffers and describing them
 * with types whose length comes from the span. Blend and Apply both build these types with TypeOf.
 */
#include "host/Effects.h"

namespace StandIn {

namespace {

QRW_AUDIOMEDIATYPE TypeOf(const QRW_AUDIOMEDIATYPE& type, std::span<float> samples)
{
    // Samples are counted over all channels: 960 samples of stereo make 480 frames.
    return BlockOf(type, type.startFrame, i64(samples.size()) / ChannelCount(type.channelMask));
}

} // namespace

HRESULT Blend(Host& host, IQRW_Effect_WaveBlendEffect& effect, double startPos, double endPos,
              const QRW_AUDIOMEDIATYPE& type, std::span<float> a, std::span<float> b, std::span<float> out)
{
    const QRW_AUDIOMEDIATYPE typeA = TypeOf(type, a), typeB = TypeOf(type, b), typeOut = TypeOf(type, out);
    const auto bufferA = host.BufferOver(type, a);
    const auto bufferB = host.BufferOver(type, b);
    // Spans that start at the same address share one buffer object, so the effect can recognise
    // work in place by comparing pointers.
    const auto bufferOut = out.data() == a.data()   ? bufferA
                           : out.data() == b.data() ? bufferB
                                                    : host.BufferOver(type, out);
    return effect.Blend(startPos, endPos, &typeA, &typeB, &typeOut, bufferA.Get(), bufferB.Get(), bufferOut.Get());
}

BlendPositions PositionsOf(const QRW_AUDIOMEDIATYPE& block, i64 wholeFrames)
{
    // Frames 480 to 960 of 1920 give 0.25 and 0.5. Adjoining blocks meet exactly, since the end of
    // one and the start of the next are the same division. The whole must not be zero.
    return {double(block.startFrame) / double(wholeFrames),
            double(block.startFrame + block.frameCount) / double(wholeFrames)};
}

HRESULT Apply(Host& host, IQRW_Effect_WaveEffect& effect, const QRW_AUDIOMEDIATYPE& type, std::span<float> samples)
{
    if (effect.IsBypassed())
        return S_OK;
    const QRW_AUDIOMEDIATYPE block = TypeOf(type, samples);
    return effect.Process(&block, host.BufferOver(type, samples).Get());
}

} // namespace StandIn
