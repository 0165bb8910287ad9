/*
 * Runs interleaved audio in place through one high-pass section per channel, while the
 * low-frequency channel is only delayed. After a Restart, Process drops the first two frames it
 * produces, and the delay cancels that shift for the low-frequency channel. OutputFramesFor has to
 * be asked before Process, which moves the count that it reads.
 */
#include "plugins/dc-offset/HighPass.h"

#include "framework/process/MediaRoutines.h"

#include <algorithm>
#include <cmath>
#include <utility>

using QRWApiLib::CountChannels;

namespace {

constexpr float kQ = 0.74f;

CIIRUnitBase Design(i32 sampleRate, i32 cutoffHz)
{
    CIIRUnitBase section;
    section.Setup(sampleRate, kQ, float(cutoffHz), 0.0f, BiquadType::HighPass);

    // A few hertz at a high rate put the poles so near 1 that rounding to floats can push one beyond it, and the
    // output would grow without bound. The least change that brings it back inside leaves every sound design alone.
    BiquadCoefficients c = section.Coefficients();
    while (1.0 + c.a0Reciprocal * (double(c.a1) + c.a2) < 0.0)
        c.a2 = std::nextafter(c.a2, 2.0f);
    section.SetCoefficients(c);
    return section;
}

} // namespace

// The low-frequency index is the number of speaker bits below its own, so three lower speakers
// give index 3. It can fall back on m_channels, which must therefore be declared, and so
// initialised, before it.
HighPass::HighPass(u32 channelMask, i32 sampleRate, i32 cutoffHz)
    : m_channels(CountChannels(channelMask)),
      m_lowFrequencyChannel(channelMask & QRW_SPEAKER_LOW_FREQUENCY
                                ? CountChannels(channelMask & (QRW_SPEAKER_LOW_FREQUENCY - 1))
                                : m_channels),
      m_design(Design(sampleRate, cutoffHz))
{
    Restart();
}

void HighPass::Restart()
{
    // m_design itself never filters, so its copies carry no history.
    m_sections.fill(m_design);
    m_heldLowFrequency = {};
    m_heldFrames = 0;
}

i64 HighPass::OutputFramesFor(i64 inputFrames) const
{
    // With 1 frame held, 5 more give 1 + 5 - 2 = 4, while a lone first frame gives 0.
    return std::max<i64>(m_heldFrames + inputFrames - kAdvanceFrames, 0);
}

void HighPass::Process(std::span<float> samples)
{
    if (samples.empty())
        return;
    const auto filterChannels = [&](u32 first, u32 end) {
        CIIRUnitBase::ProcessInterleaved(std::span(m_sections).subspan(first, end - first), samples, m_channels, first);
    };
    filterChannels(0, m_lowFrequencyChannel);
    if (m_lowFrequencyChannel < m_channels) {
        DelayLowFrequency(samples);
        filterChannels(m_lowFrequencyChannel + 1, m_channels);
    }

    const i64 dropped = std::min(kAdvanceFrames - m_heldFrames, i64(samples.size() / m_channels));
    // Only as many frames as OutputFramesFor gave are output; what lies behind them is left over.
    std::shift_left(samples.begin(), samples.end(), std::ptrdiff_t(dropped * m_channels));
    m_heldFrames += dropped;
}

void HighPass::DelayLowFrequency(std::span<float> samples)
{
    auto [older, newer] = m_heldLowFrequency;
    // From silence, the inputs a, b, c become 0, 0, a.
    for (std::size_t i = m_lowFrequencyChannel; i < samples.size(); i += m_channels)
        samples[i] = std::exchange(older, std::exchange(newer, samples[i]));
    m_heldLowFrequency = {older, newer};
}
