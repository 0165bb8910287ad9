/*
 * Looks for the longest run of quiet frames in audio that arrives piece by piece. Scan extends the
 * run in progress; a loud frame closes it and lets it compete for m_best. Section ranks the still
 * open run against that best and changes neither. Pieces must hold whole frames and follow each
 * other without gaps, since positions come from counting alone.
 */
#include "plugins/denoise/NoiseSection.h"

#include "dsp/NoiseReduction.h"
#include "framework/process/MediaRoutines.h"

#include <cmath>

namespace {

constexpr i64 kBlockFrames = CNoiseReduction::kBlockFrames;
constexpr i64 kShortestUsableRun = 2561;

/// A NaN counts as quiet.
bool IsLoud(std::span<const float> frame, float quietLevel)
{
    bool loud = false;
    for (const float sample : frame)
        loud |= std::fabs(sample) > quietLevel;
    return loud;
}

} // namespace

CNoiseSectionFinder::CNoiseSectionFinder(i32 sampleRate, u32 channelMask, double quietPercent)
    : m_sampleRate(sampleRate), m_channelMask(channelMask), m_quietLevel(float(quietPercent * 0.01f))
{
}

void CNoiseSectionFinder::Scan(std::span<const float> interleaved)
{
    const std::size_t channels = QRWApiLib::CountChannels(m_channelMask);
    QuietRun run = m_run;
    for (; !interleaved.empty(); interleaved = interleaved.subspan(channels)) {
        const auto frame = interleaved.first(channels);
        if (IsLoud(frame, m_quietLevel)) {
            if (run.Beats(m_best))
                m_best = run;
            // start + length is the loud frame itself: a run of 5 frames from frame 0 ends at loud
            // frame 5, so the next one starts at 6.
            run = {.start = run.start + run.length + 1};
        } else {
            ++run.length;
            // The last channel stands for the whole frame.
            run.zeroFrames += frame.back() == 0.0f;
        }
    }
    m_run = run;
}

NoiseSection CNoiseSectionFinder::Section() const
{
    // The open run has not met a loud frame yet, so it has not been compared; without this, a
    // quiet ending would be overlooked.
    const QuietRun& best = m_run.Beats(m_best) ? m_run : m_best;
    const i64 blocks = best.length < kShortestUsableRun ? 0 : best.length / kBlockFrames;
    return {m_sampleRate, m_channelMask, best.start, blocks * kBlockFrames};
}
