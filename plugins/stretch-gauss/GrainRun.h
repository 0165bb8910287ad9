#pragma once

#include "dsp/SampleQueue.h"
#include "plugins/common/StretchRun.h"
#include "plugins/stretch-gauss/GrainSynthesizer.h"

/// Holds the part of the source that the grains are playing. Each frame is read once, straight into that memory.
class GrainRun final : public StretchRun {
public:
    /// `gain` is the filter's own setting, which may change from block to block.
    GrainRun(const GrainShape& shape, const double& gain) : m_shape(shape), m_gain(gain) {}

    HRESULT Open(const RunStart& start) override;
    HRESULT Gather(UpstreamReader& source, i64 frames) override;
    HRESULT Render(std::span<float> output) override;

private:
    i64 InputEnd() const { return m_inputStart + i64(m_input.Count() / m_channels); }
    void DropPlayedInput();
    HRESULT ReadBatch(UpstreamReader& source);

    const GrainShape m_shape;
    const double& m_gain;
    GrainSynthesizer m_grains;
    u32 m_channels = 0;
    SampleQueue m_input;
    i64 m_inputStart = 0; ///< The source frame at the front of m_input.
};
