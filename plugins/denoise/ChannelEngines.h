#pragma once

#include "dsp/NoiseReduction.h"
#include "framework/process/Requests.h"

#include <vector>

/// Where the engines' input comes from: frames of `type`, asked for on behalf of `call`, up to `endFrame`.
struct EngineInput {
    const QRWApiLib::FilterCall& call;
    QRW_AUDIOMEDIATYPE type;
    i64 endFrame;
};

/// One engine for each channel, and the window (a block and its look-ahead) that they slide along a content together.
class CChannelEngines {
public:
    static constexpr i64 kBlockFrames = CNoiseReduction::kBlockFrames;
    static constexpr i64 kWindowFrames = CNoiseReduction::kWindowFrames;

    /// Raises when memory is short.
    CChannelEngines(u32 channelMask, u32 cpuFeatures, i32 threshold);

    /// The next block starts at `frame`, and takes over nothing from the one before.
    void Seek(i64 frame);

    /// Moves on to the next block and runs the engines over it. *frames is how much of the block the input filled:
    /// less than all only at its end, and 0 past it. After a failure the same block comes next, as after a Seek.
    HRESULT ProcessNextBlock(const EngineInput& input, bool analyse, i64* frames);

    void FinishNoiseProfile();

    /// Interleaves the processed block, from its frame `first` on, until `out` is full.
    void CopyOut(i64 first, std::span<float> out);

    std::size_t Channels() const { return m_engines.size(); }

private:
    HRESULT FillEngineBlocks(const EngineInput& input, i64& filled);
    void CopyIn(std::span<const float> interleaved, i64 first);

    std::vector<CNoiseReduction> m_engines;
    i64 m_nextBlockStart = 0;
    /// How many frames of the look-ahead are the input from m_nextBlockStart on. Empty where a new stream starts.
    std::optional<i64> m_lookAheadFrames;
    QRWApiLib::RequestPtr m_cachedRequest;
    QRWApiLib::BufferPtr m_inputBuffer;
};
