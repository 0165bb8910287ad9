/*
 * Feeds one noise reduction engine per channel from an interleaved source, block by block.
 * ProcessNextBlock moves the look-ahead of the last window to the front of the next, reads only
 * the frames still lacking, pads with silence and runs the engines. CopyOut then interleaves the
 * result, which stands until the next block is processed. Seek has to come before any jump, since
 * the position otherwise just moves on.
 */
#include "plugins/denoise/ChannelEngines.h"

#include "framework/process/MediaRoutines.h"
#include "plugins/common/UpstreamReader.h"

#include <algorithm>

using namespace QRWApiLib;

CChannelEngines::CChannelEngines(u32 channelMask, u32 cpuFeatures, i32 threshold)
{
    m_engines.reserve(CountChannels(channelMask));
    for (u32 channel = 0; channel < CountChannels(channelMask); ++channel)
        m_engines.emplace_back(cpuFeatures).SetThreshold(threshold);
}

void CChannelEngines::Seek(i64 frame)
{
    m_nextBlockStart = frame;
    m_lookAheadFrames.reset();
}

HRESULT CChannelEngines::ProcessNextBlock(const EngineInput& input, bool analyse, i64* frames)
{
    // The count is taken out before anything can fail. If the read below fails, it stays empty,
    // and the next call resets the overlaps and reads the whole window again from the same
    // m_nextBlockStart.
    const std::optional<i64> carried = std::exchange(m_lookAheadFrames, std::nullopt);
    for (CNoiseReduction& engine : m_engines) {
        if (carried)
            std::ranges::copy(engine.LookAhead(), engine.Block().begin());
        else
            engine.ResetOverlapBuffers();
    }
    i64 filled = carried.value_or(0);
    QRW_RETURN_IF_FAILED(FillEngineBlocks(input, filled));

    *frames = std::min(filled, kBlockFrames);
    // Past the end the engines rest: their gains would remember the silence.
    if (filled == 0)
        return S_OK;
    for (CNoiseReduction& engine : m_engines) {
        // Clears what an earlier window left behind the input, as well as padding the end.
        std::ranges::fill(engine.Window().subspan(std::size_t(filled)), 0.0f);
        engine.ProcessBlock(analyse);
    }
    m_nextBlockStart += *frames;
    // A count of 0 differs from an empty one: the input ended exactly with the block, and the next
    // call finds nothing to read. With 10 frames beyond the block, the next window starts with
    // those 10 and reading goes on at frame 10.
    if (filled >= kBlockFrames)
        m_lookAheadFrames = filled - kBlockFrames;
    return S_OK;
}

/// Reads on from the window's frame `filled` until the window is full or the input ends.
HRESULT CChannelEngines::FillEngineBlocks(const EngineInput& input, i64& filled)
{
    // This is zero or negative once the block starts at or past the end, and then nothing is read.
    const i64 available = std::min(input.endFrame - m_nextBlockStart, kWindowFrames);
    if (filled >= available)
        return S_OK;
    if (!m_inputBuffer) {
        QRW_RETURN_IF_FAILED(
            CreateFullAudioBuffer(QRW_FORMAT_FLOAT32, input.type.channelMask, kWindowFrames, m_inputBuffer.Put()));
    }
    QRW_RETURN_IF_FAILED(TransferObject(m_inputBuffer.Get(), &input.call.request));
    QRW_RETURN_IF_FAILED(EnsureRequest(m_cachedRequest));
    const ScopedInterfaceHolder holder(m_cachedRequest);

    // These loads are the filter's own requests, so they are plain fills whatever the caller's kind adds.
    const FilterCall load{input.call.source, input.call.request, QRW_REQUEST_FILL, input.call.key};
    UpstreamReader reader(load, *m_cachedRequest, input.type);
    const auto copyIn = [&](std::span<const float> piece) {
        CopyIn(piece, filled);
        return S_OK;
    };
    // One read may bring fewer frames than asked for. None at all means that the source ended
    // early, which is no failure: the caller pads the rest. `filled` moves only after the read,
    // because copyIn uses it as the place to write to.
    while (filled < available) {
        i32 frames = 0;
        QRW_RETURN_IF_FAILED(
            reader.Read(m_nextBlockStart + filled, i32(available - filled), copyIn, &frames, m_inputBuffer.Get()));
        if (frames == 0)
            break;
        filled += frames;
    }
    return S_OK;
}

void CChannelEngines::CopyIn(std::span<const float> interleaved, i64 first)
{
    const std::size_t channels = Channels();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const auto window = m_engines[channel].Window().subspan(std::size_t(first), interleaved.size() / channels);
        // Input beyond full scale is limited here, before an engine sees it.
        for (std::size_t frame = 0; frame < window.size(); ++frame)
            window[frame] = std::clamp(interleaved[frame * channels + channel], -1.0f, 1.0f);
    }
}

void CChannelEngines::CopyOut(i64 first, std::span<float> out)
{
    const std::size_t channels = Channels();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // `first` and the length of `out` must stay inside one block.
        const auto block = m_engines[channel].Block().subspan(std::size_t(first), out.size() / channels);
        for (std::size_t frame = 0; frame < block.size(); ++frame)
            out[frame * channels + channel] = block[frame];
    }
}

void CChannelEngines::FinishNoiseProfile()
{
    for (CNoiseReduction& engine : m_engines)
        engine.FinishNoiseProfile();
}
