#include "plugins/dc-offset/HighPassStream.h"

#include "framework/process/BufferLocks.h"

#include <algorithm>

using namespace QRWApiLib;

namespace {

/// With `failureIsEnd`, a source that fails leaves *answer empty.
HRESULT Pull(const FilterCall& call, RequestPtr& pullRequest, const AudioBlock& entry, bool failureIsEnd,
             AudioBlock* answer)
{
    QRW_RETURN_IF_FAILED(EnsureRequest(pullRequest));
    const ScopedInterfaceHolder holder(pullRequest);
    QRW_RETURN_IF_FAILED(pullRequest->InitializeFrom(&call.request, 0));
    QRW_RETURN_IF_FAILED(ForwardEntry(call.request, entry, *pullRequest));
    if (const HRESULT result = call.source.Process(pullRequest.Get(), call.kind); FAILED(result))
        return failureIsEnd ? S_OK : result;
    QRW_RETURN_IF_FAILED(ReadResult(*pullRequest, answer));
    return CheckAnswer(entry.type, answer->type);
}

/// Fills the block with silence, in a buffer of its own if it has none.
HRESULT MakeSilent(const FilterCall& call, AudioBlock& block)
{
    if (!block.buffer) {
        const QRW_AUDIOMEDIATYPE room = MakeReadType(block.type, block.type.startFrame, HighPass::kAdvanceFrames);
        QRW_RETURN_IF_FAILED(CreateBufferFor(call.request, room, block.buffer.Put()));
    }
    const CQRWCPP_MemoryBufferLockInvalidateAndModify lock(block.buffer);
    QRW_RETURN_IF_FAILED(lock.Result());
    std::ranges::fill(lock.Samples(block.type), 0.0f);
    return S_OK;
}

} // namespace

HighPassStream::HighPassStream(const QRW_AUDIOMEDIATYPE& type, i32 cutoffHz)
    : m_channelMask(type.channelMask), m_sampleRate(type.sampleRate),
      m_passesThrough(2 * i64{cutoffHz} >= m_sampleRate), m_filter(m_channelMask, m_sampleRate, cutoffHz)
{
}

bool HighPassStream::Serves(const QRW_AUDIOMEDIATYPE& type) const
{
    return type.channelMask == m_channelMask && type.sampleRate == m_sampleRate;
}

HRESULT HighPassStream::Fill(const FilterCall& call, RequestPtr& pullRequest, const AudioBlock& entry, i64 length)
{
    if (entry.type.startFrame != m_nextFrame || m_nextFrame >= m_end)
        Seek(entry.type.startFrame);

    // An empty answer would be taken for the end, so input that the advance swallows whole is followed by more.
    for (;;) {
        AudioBlock block = entry;
        QRW_RETURN_IF_FAILED(NextInput(call, pullRequest, length, block));
        QRW_AUDIOMEDIATYPE answer = block.type;
        answer.startFrame = m_nextFrame;
        answer.frameCount = m_filter.OutputFramesFor(block.type.frameCount);
        const bool answered = answer.frameCount > 0 || block.type.frameCount == 0;
        if (answered && FAILED(call.request.SetResult(&answer, block.buffer.Get())))
            return E_OUTOFMEMORY;

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        m_filter.Process(lock.Samples(block.type));
        m_nextFrame += answer.frameCount;
        if (answered)
            return S_OK;
    }
}

void HighPassStream::Seek(i64 frame)
{
    m_filter.Restart();
    m_nextFrame = frame;
    m_end = INT64_MAX;
}

/// Turns the entry in `block` into the frames that the filter takes next: the source's, then the silence that brings
/// out the last two, then none. Nothing past the announced end is asked for, since some sources pad for ever. One that
/// ends earlier may say so by failing: the held frames still come out, and the request after them meets the failure.
HRESULT HighPassStream::NextInput(const FilterCall& call, RequestPtr& pullRequest, i64 length, AudioBlock& block)
{
    const i64 wanted = block.type.frameCount;
    const i64 first = m_nextFrame + m_filter.HeldFrames();
    if (first >= length)
        m_end = std::min(m_end, first);
    block.type.startFrame = first;
    if (wanted > 0 && first < m_end) {
        block.type.frameCount = std::min(wanted, length - first);
        AudioBlock answer;
        QRW_RETURN_IF_FAILED(
            Pull(call, pullRequest, block, m_filter.HeldFrames() == HighPass::kAdvanceFrames, &answer));
        if (answer.type.frameCount > 0) {
            block = answer;
            return S_OK;
        }
        m_end = first;
    }
    block.type.frameCount =
        wanted > 0 && m_nextFrame < m_end ? std::min(wanted, m_end - first + HighPass::kAdvanceFrames) : 0;
    return MakeSilent(call, block);
}
