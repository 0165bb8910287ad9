#pragma once

#include "dsp/Biquad.h"
#include "qrw/MediaType.h"

#include <array>

/// The kernel of high-pass mode. Output frame p is the sections' answer to input frame p + 2, so the first two frames
/// that go in bring nothing out. The low-frequency channel comes out as it went in, at its own position.
class HighPass {
public:
    static constexpr i64 kAdvanceFrames = 2;

    HighPass(u32 channelMask, i32 sampleRate, i32 cutoffHz);

    /// Starts again from silence.
    void Restart();

    /// How far the input is ahead of the output: kAdvanceFrames, once that many have gone in.
    i64 HeldFrames() const { return m_heldFrames; }
    i64 OutputFramesFor(i64 inputFrames) const;

    /// Takes interleaved frames, and leaves their output at the front of the same memory.
    void Process(std::span<float> samples);

private:
    void DelayLowFrequency(std::span<float> samples);

    u32 m_channels;
    u32 m_lowFrequencyChannel; // m_channels when there is none.
    CIIRUnitBase m_design;
    std::array<CIIRUnitBase, QRW_MAX_CHANNELS> m_sections;
    std::array<float, kAdvanceFrames> m_heldLowFrequency;
    i64 m_heldFrames;
};
