/*
 * Feeds source frames to engines that a derived class supplies, and pads what they give back with
 * silence once the input has ended.
 */
#include "plugins/common/StretchRun.h"

#include <algorithm>

HRESULT QueuedStretchRun::Open(const RunStart& start)
{
    m_channels = start.channels;
    m_inputPosition = start.sourceFrame;
    return CreateEngines(start);
}

HRESULT QueuedStretchRun::Gather(UpstreamReader& source, i64 frames)
{
    // Batches are read whole, so surplus output stays queued for later blocks.
    while (!m_endOfInput && i64(ReadyFrames()) < frames)
        QRW_RETURN_IF_FAILED(ReadBatch(source));
    return S_OK;
}

HRESULT QueuedStretchRun::Render(std::span<float> output)
{
    // With 300 stereo frames ready for 1024 samples of output, 600 samples are taken and the other
    // 424 are silence.
    const std::size_t readySamples = std::min(ReadyFrames() * m_channels, output.size());
    std::ranges::fill(output.subspan(readySamples), 0.0f);
    return readySamples != 0 ? Take(output.first(readySamples)) : S_OK;
}

HRESULT QueuedStretchRun::ReadBatch(UpstreamReader& source)
{
    const UpstreamReader::Consumer put = [this](std::span<const float> samples) { return Put(samples); };
    for (i32 remaining = kStretchBatchFrames; remaining > 0;) {
        i32 framesRead = 0;
        QRW_RETURN_IF_FAILED(source.Read(m_inputPosition, remaining, put, &framesRead));
        if (framesRead == 0) {
            // Set before the flush, so the engines get no further input even if the flush fails.
            m_endOfInput = true;
            return Flush();
        }
        m_inputPosition += framesRead;
        remaining -= framesRead;
    }
    return S_OK;
}
