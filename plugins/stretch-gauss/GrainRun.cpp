/*
 * Feeds source frames to the grain synthesizer through a sliding queue. Open comes first; then,
 * for each block, Gather reads as far ahead as the synthesizer asks, and Render plays from the
 * queue, which moves the synthesizer's time on.
 */
#include "plugins/stretch-gauss/GrainRun.h"

HRESULT GrainRun::Open(const RunStart& start)
{
    QRW_RETURN_IF_FAILED(m_grains.Setup(m_shape, start.sampleRate, start.channels, start.sourceFrame));
    m_channels = start.channels;
    // Earlier than the first grain needs, but what a filter upstream delivers can depend on where it is first asked.
    m_inputStart = start.sourceFrame - i64(double(m_grains.WindowFrames()) * m_shape.ratio);
    return S_OK;
}

HRESULT GrainRun::Gather(UpstreamReader& source, i64 frames)
{
    for (const i64 end = m_grains.EndOfNeededFrames(frames); InputEnd() < end;) {
        DropPlayedInput();
        QRW_RETURN_IF_FAILED(ReadBatch(source));
    }
    return S_OK;
}

HRESULT GrainRun::Render(std::span<float> output)
{
    m_grains.SynthesizeGrains(m_input.Samples(), m_inputStart, float(m_gain), output);
    return S_OK;
}

void GrainRun::DropPlayedInput()
{
    // The first needed frame can lie past the end of the queue; then the whole queue goes and
    // reading carries on from there.
    const i64 keepFrom = std::min(m_grains.FirstNeededFrame(), InputEnd());
    m_input.Consume(std::size_t(keepFrom - m_inputStart) * m_channels);
    m_inputStart = keepFrom;
}

HRESULT GrainRun::ReadBatch(UpstreamReader& source)
{
    const i64 start = InputEnd();
    // Frames before 0 are silence. A batch stops at 0, so that it is either all silence or all
    // source: from -100 it has at most 100 frames.
    const i64 frames = start < 0 ? std::min<i64>(-start, kStretchBatchFrames) : kStretchBatchFrames;
    std::span<float> added;
    QRW_RETURN_IF_FAILED(m_input.Extend(std::size_t(frames) * m_channels, added));
    if (start < 0) {
        std::ranges::fill(added, 0.0f);
        return S_OK;
    }
    const HRESULT result = source.ReadInto(start, added);
    // Otherwise InputEnd would count frames that were not read.
    if (FAILED(result))
        m_input.Retract(added.size());
    return result;
}
