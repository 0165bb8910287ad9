/*
 * Answers each request by copying from the last block that the engines processed, and has a new
 * one processed when that is used up. RenderRequest decides whether a request continues the stream
 * or needs a seek, then Render fills the buffer. What a request leaves of a block waits in
 * m_pendingFrames for the next one.
 */
#include "plugins/denoise/NoiseStream.h"

#include "framework/process/BufferLocks.h"

#include <algorithm>

using namespace QRWApiLib;

HRESULT CNoiseStream::RenderRequest(const FilterCall& call, i64 contentFrames)
{
    AudioBlock output;
    QRW_RETURN_IF_FAILED(FindEntry(call.request, {m_section.sampleRate, m_section.channelMask}, &output));
    if (!output.buffer)
        QRW_RETURN_IF_FAILED(CreateBufferFor(call.request, output.type, output.buffer.Put()));
    output.type.flags = QRW_MEDIAFLAGS_FIXED;

    const i64 start = output.type.startFrame;
    // Only a request that succeeds leaves a stream to continue.
    if (std::exchange(m_nextPosition, std::nullopt) != start) {
        m_engines.Seek(start);
        // The rest of the old block belongs to the old position and must not be delivered after
        // the seek.
        m_pendingFrames = 0;
    }
    i64 frames = 0;
    QRW_RETURN_IF_FAILED(Render({call, output.type, contentFrames}, output, &frames));
    m_nextPosition = start + frames;
    output.type.frameCount = frames;
    return call.request.SetResult(&output.type, output.buffer.Get());
}

HRESULT CNoiseStream::Render(const EngineInput& input, const AudioBlock& output, i64* framesWritten)
{
    const CQRWCPP_MemoryBufferLockInvalidateAndModify lock(output.buffer);
    QRW_RETURN_IF_FAILED(lock.Result());
    std::span<float> room = lock.Samples(output.type);
    while (!room.empty()) {
        if (m_pendingFrames == 0) {
            QRW_RETURN_IF_FAILED(m_engines.ProcessNextBlock(input, false, &m_blockFrames));
            // The engines have no more frames, so the request succeeds with fewer than it asked
            // for.
            if (m_blockFrames == 0)
                break;
            m_pendingFrames = m_blockFrames;
        }
        const i64 frames = std::min(m_pendingFrames, output.type.frameCount - *framesWritten);
        const std::size_t samples = std::size_t(frames) * m_engines.Channels();
        // The pending frames are the tail of the block: with 400 of 1000 left, copying resumes at
        // frame 600.
        m_engines.CopyOut(m_blockFrames - m_pendingFrames, room.first(samples));
        room = room.subspan(samples);
        m_pendingFrames -= frames;
        *framesWritten += frames;
    }
    return S_OK;
}
