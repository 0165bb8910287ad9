// The stretchers and the pitch shift render in runs: one starts at any frame, and lasts while blocks follow on.
#pragma once

#include "plugins/common/UpstreamReader.h"

/// Input is read in batches of one size, so what a source is asked never depends on the size of the blocks.
inline constexpr i32 kStretchBatchFrames = 16384;

struct RunStart {
    i32 sampleRate;
    u32 channelMask;
    u32 channels;    ///< At least 1.
    i64 sourceFrame; ///< Where the run's first frame of output lies in the source.
};

class StretchRun {
public:
    virtual ~StretchRun() = default;

    /// Sets the engines up. A rate that they cannot work at is QRW_E_FORMAT_MISMATCH.
    virtual HRESULT Open(const RunStart& start) = 0;
    /// Reads what the next `frames` of output need. After a failure, another call goes on from what was read.
    virtual HRESULT Gather(UpstreamReader& source, i64 frames) = 0;
    /// Writes every one of the frames that were gathered for, interleaved.
    virtual HRESULT Render(std::span<float> output) = 0;
};

/// A run on engines that queue their input and their output.
class QueuedStretchRun : public StretchRun {
public:
    HRESULT Open(const RunStart& start) final;
    HRESULT Gather(UpstreamReader& source, i64 frames) final;
    HRESULT Render(std::span<float> output) final;

protected:
    u32 Channels() const { return m_channels; }

private:
    virtual HRESULT CreateEngines(const RunStart& start) = 0;
    virtual HRESULT Put(std::span<const float> samples) = 0;
    /// Turns all the input that is still held into output.
    virtual HRESULT Flush() = 0;
    /// Those that are ready in every channel.
    virtual std::size_t ReadyFrames() const = 0;
    virtual HRESULT Take(std::span<float> samples) = 0;

    HRESULT ReadBatch(UpstreamReader& source);

    u32 m_channels = 0;
    i64 m_inputPosition = 0;
    bool m_endOfInput = false;
};
