#include "plugins/common/StretchFilter.h"

#include "base/Numeric.h"

using namespace QRWApiLib;

namespace {

/// No recording runs faster. Above it, the windows and the searches that grow with the rate would take gigabytes, or
/// minutes for a single block. The classes built on the stretch library stop lower, where it does.
constexpr i32 kHighestStretchRate = 768000;

} // namespace

void StretchContentData::Invalidate()
{
    m_format.reset();
    m_run.reset();
    m_nextOutputStart = 0;
}

HRESULT StretchContentData::NegotiateOutputMediaType(const FilterCall& call, const StretchMethod& method)
{
    return NegotiateFloatMediaType(call.source, call.request, call.kind, m_format, method.Tempo());
}

HRESULT StretchContentData::RenderStretchedBlock(const FilterCall& call, const StretchMethod& method)
{
    QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, m_format, method.Tempo()));
    QRW_RETURN_IF_FAILED(EnsureRequest(m_pullRequest));
    const ScopedInterfaceHolder holder(m_pullRequest);

    EntryRule rule = EntryRule::Like(*m_format);
    rule.needsFrames = true;
    AudioBlock block;
    QRW_RETURN_IF_FAILED(FindEntry(call.request, rule, &block));
    if (NeedsRestart(block.type, method))
        Invalidate();
    if (!m_run)
        QRW_RETURN_IF_FAILED(StartRun(block.type, method));

    // The buffer comes first: a block that no buffer can hold must not read, and keep, all that it would need.
    if (!block.buffer)
        QRW_RETURN_IF_FAILED(CreateBufferFor(call.request, block.type, block.buffer.Put()));
    UpstreamReader source(call, *m_pullRequest, block.type);
    QRW_RETURN_IF_FAILED(m_run->Gather(source, block.type.frameCount));
    QRW_RETURN_IF_FAILED(RenderInto(block));
    m_nextOutputStart += block.type.frameCount;
    return call.request.SetResult(&block.type, block.buffer.Get());
}

bool StretchContentData::NeedsRestart(const QRW_AUDIOMEDIATYPE& block, const StretchMethod& method) const
{
    if (block.startFrame != m_nextOutputStart)
        return true;
    if (!m_run)
        return method.RestartsAtFirstBlock();
    return block.sampleRate != m_runStart.sampleRate || block.channelMask != m_runStart.channelMask;
}

HRESULT StretchContentData::StartRun(const QRW_AUDIOMEDIATYPE& block, const StretchMethod& method)
{
    m_runStart = {.sampleRate = block.sampleRate,
                  .channelMask = block.channelMask,
                  .channels = CountChannels(block.channelMask),
                  .sourceFrame = Corvane::Base::TruncateToInt64(std::floor(double(block.startFrame) * method.Tempo()))};
    std::unique_ptr<StretchRun> run = method.NewRun();
    const bool workable = m_runStart.channels != 0 && block.sampleRate <= kHighestStretchRate;
    const HRESULT opened = workable ? run->Open(m_runStart) : QRW_E_FORMAT_MISMATCH;
    if (FAILED(opened)) {
        // What the attempt left must not pass for a run, nor its format for one that works: the next block begins
        // from nothing.
        Invalidate();
        return opened;
    }
    m_run = std::move(run);
    // Set at once: should this block fail, no block but this one may find the run ready for it.
    m_nextOutputStart = block.startFrame;
    return S_OK;
}

HRESULT StretchContentData::RenderInto(const AudioBlock& block)
{
    const CQRWCPP_MemoryBufferLockInvalidateAndModify lock(block.buffer);
    QRW_RETURN_IF_FAILED(lock.Result());
    return m_run->Render(lock.Samples(block.type));
}
