/*
 * Stretches each channel in an engine of its own. Put feeds interleaved samples in, ReadyFrames
 * tells how many frames can be taken, and Take collects the channels again. At the end of the
 * source, Flush pushes out with silence what the engines still hold.
 */
#include "plugins/stretch-overlap/OverlapRun.h"

#include <array>
#include <ranges>

namespace {

constexpr std::array<float, 1024> kSilence{};

HRESULT FeedSilence(CTimeDomainStretch& engine)
{
    QRW_RETURN_IF_FAILED(engine.AppendInput(kSilence));
    return engine.Process();
}

HRESULT Drain(CTimeDomainStretch& engine)
{
    // Goes on until at least as much silence has been fed as is still queued, so that no source
    // samples remain in the queue.
    for (std::size_t fed = 0; engine.InputCount() > fed; fed += kSilence.size())
        QRW_RETURN_IF_FAILED(FeedSilence(engine));
    // Only silence is queued now, but the end of the last sequence comes out with the next one.
    for (const std::size_t ready = engine.OutputCount(); engine.OutputCount() == ready;)
        QRW_RETURN_IF_FAILED(FeedSilence(engine));
    return S_OK;
}

} // namespace

HRESULT OverlapRun::CreateEngines(const RunStart& start)
{
    m_engines = std::vector<CTimeDomainStretch>(start.channels);
    for (CTimeDomainStretch& engine : m_engines) {
        const HRESULT result = engine.SetParameters(m_ratio, u32(start.sampleRate));
        QRW_RETURN_IF_FAILED(result == E_INVALIDARG ? QRW_E_FORMAT_MISMATCH : result);
    }
    return S_OK;
}

HRESULT OverlapRun::Put(std::span<const float> samples)
{
    for (u32 channel = 0; channel < Channels(); ++channel) {
        QRW_RETURN_IF_FAILED(m_engines[channel].AppendInput(samples, Channels(), channel));
        QRW_RETURN_IF_FAILED(m_engines[channel].Process());
    }
    return S_OK;
}

HRESULT OverlapRun::Flush()
{
    for (CTimeDomainStretch& engine : m_engines)
        QRW_RETURN_IF_FAILED(Drain(engine));
    return S_OK;
}

std::size_t OverlapRun::ReadyFrames() const
{
    // The channel with the least output sets the limit for a whole frame. There must be at least
    // one engine, or there is no element to read.
    return std::ranges::min_element(m_engines, {}, &CTimeDomainStretch::OutputCount)->OutputCount();
}

HRESULT OverlapRun::Take(std::span<float> samples)
{
    for (u32 channel = 0; channel < Channels(); ++channel)
        m_engines[channel].TakeOutput(samples, Channels(), channel);
    return S_OK;
}
