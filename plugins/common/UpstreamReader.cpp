/*
 * Pulls audio from a filter's source at chosen positions, reusing one request object for each
 * question. Read shows the answer to a callback, while ReadInto fills the caller's memory and
 * repeats the question until it is full or the source has no more. Both go through Ask, which
 * checks the answer before its samples are used.
 */
#include "plugins/common/UpstreamReader.h"

#include "framework/process/BufferLocks.h"

#include <algorithm>

using namespace QRWApiLib;

HRESULT UpstreamReader::Read(i64 startFrame, i32 frames, const Consumer& consume, i32* framesRead,
                             IQRW_MemoryBuffer* buffer)
{
    AudioBlock answer;
    QRW_RETURN_IF_FAILED(Ask({MakeReadType(m_type, startFrame, frames), buffer}, &answer));
    *framesRead = i32(answer.type.frameCount);
    if (*framesRead == 0)
        return S_OK;
    const CQRWCPP_MemoryBufferReadOnly lock(answer.buffer);
    QRW_RETURN_IF_FAILED(lock.Result());
    // The samples are shown under the read lock, which ends with this call, so the consumer must
    // finish with them before it returns.
    return consume(lock.Samples(answer.type));
}

HRESULT UpstreamReader::ReadInto(i64 startFrame, std::span<float> samples)
{
    while (!samples.empty()) {
        i32 framesRead = 0;
        QRW_RETURN_IF_FAILED(AskInto(startFrame, samples, &framesRead));
        if (framesRead == 0)
            break;
        // If 600 of 1000 stereo frames arrive, the next question starts 600 frames later and the
        // span moves on by 1200 samples.
        startFrame += framesRead;
        samples = samples.subspan(std::size_t(framesRead) * CountChannels(m_type.channelMask));
    }
    std::ranges::fill(samples, 0.0f);
    return S_OK;
}

HRESULT UpstreamReader::Ask(const AudioBlock& entry, AudioBlock* answer)
{
    QRW_RETURN_IF_FAILED(m_request.InitializeFrom(&m_call.request, 0));
    QRW_RETURN_IF_FAILED(m_request.AddEntry(&entry.type, entry.buffer.Get()));
    QRW_RETURN_IF_FAILED(m_call.source.Process(&m_request, m_call.kind));
    QRW_RETURN_IF_FAILED(ReadResult(m_request, answer));
    // This check keeps the frame count within what was asked, which ReadInto relies on when it
    // advances its span.
    return CheckAnswer(entry.type, answer->type);
}

HRESULT UpstreamReader::AskInto(i64 startFrame, std::span<float> samples, i32* framesRead)
{
    const i32 frames = i32(samples.size() / CountChannels(m_type.channelMask));
    AudioBlock entry{MakeReadType(m_type, startFrame, frames)};
    QRW_RETURN_IF_FAILED(CreateAudioBufferOnData(m_type.format, m_type.channelMask, frames, samples.data(),
                                                 u32(samples.size_bytes()), 0, entry.buffer.Put()));
    QRW_RETURN_IF_FAILED(TransferObject(entry.buffer.Get(), &m_call.request));
    AudioBlock answer;
    QRW_RETURN_IF_FAILED(Ask(entry, &answer));
    *framesRead = i32(answer.type.frameCount);
    // An answer in our own buffer already lies in the caller's memory, so there is nothing to
    // copy.
    if (*framesRead == 0 || answer.buffer.Get() == entry.buffer.Get())
        return S_OK;

    // The source has answered in another buffer, which may still be a view of ours.
    return CopySamples(answer, samples);
}
