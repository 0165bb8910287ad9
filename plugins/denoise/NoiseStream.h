#pragma once

#include "plugins/denoise/ChannelEngines.h"
#include "plugins/denoise/NoiseSection.h"

/// Serves requests of any length from the engines' fixed blocks. The blocks are counted from where the stream started,
/// so the samples are the same however the requests that continue it are cut.
class CNoiseStream {
public:
    /// The engines have learnt the noise of `section`.
    CNoiseStream(const NoiseSection& section, CChannelEngines engines)
        : m_section(section), m_engines(std::move(engines))
    {
    }

    const NoiseSection& Section() const { return m_section; }

    /// The next request starts a new stream, wherever it is.
    void Restart() { m_nextPosition.reset(); }

    /// Answers a fill request. The answer is short at the content's end, and empty past it.
    HRESULT RenderRequest(const QRWApiLib::FilterCall& call, i64 contentFrames);

private:
    HRESULT Render(const EngineInput& input, const QRWApiLib::AudioBlock& output, i64* framesWritten);

    NoiseSection m_section;
    CChannelEngines m_engines;
    /// A request that starts here continues the stream.
    std::optional<i64> m_nextPosition;
    /// The frames of the last processed block, and those at its end that are still to be delivered.
    i64 m_blockFrames = 0;
    i64 m_pendingFrames = 0;
};
