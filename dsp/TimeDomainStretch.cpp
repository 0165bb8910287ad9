/*
 * Stretches time by overlap-add. Input queues until a sequence and its search range are present.
 * Then the best-matching offset is found, the kept tail is cross-faded into the sequence there,
 * the middle is copied, and the sequence's end becomes the next tail. A new engine passes samples
 * through until SetParameters succeeds with a tempo other than 1.
 */
#include "dsp/TimeDomainStretch.h"

#include <algorithm>

namespace {

constexpr u32 kSequenceMs = 82;
constexpr u32 kSeekMs = 28;
constexpr u32 kOverlapMs = 28;
constexpr std::size_t kMinOverlap = 16;

/// A smaller skip is lost when it is added to the carried fraction; a larger one needs more input than a queue holds.
constexpr float kMinSkip = 0x1p-24f;
constexpr float kMaxSkip = 0x1p30f;

} // namespace

HRESULT CTimeDomainStretch::SetParameters(double tempo, u32 sampleRate)
{
    const auto samplesIn = [&](u32 ms) { return std::size_t(u64(sampleRate) * ms / 1000); };
    const std::size_t seekLength = samplesIn(kSeekMs);
    const std::size_t sequenceLength = samplesIn(kSequenceMs);
    const std::size_t overlap = std::max(samplesIn(kOverlapMs), kMinOverlap);
    if (sequenceLength <= overlap)
        return E_INVALIDARG;
    const float nominalSkip = float(double(sequenceLength - overlap) * float(tempo));
    // The range test is negated so that a NaN tempo, which fails both comparisons, is refused too.
    if (!(nominalSkip >= kMinSkip && nominalSkip <= kMaxSkip))
        return E_INVALIDARG;

    QRW_RETURN_IF_FAILED(m_search.Reserve(overlap, seekLength));
    QRW_RETURN_IF_FAILED(m_tail.Reserve(overlap));
    // The kept tail is shorter than the new overlap and cannot fill a whole cross-fade, so Process
    // primes another from the input.
    if (overlap > m_overlap)
        m_tailPrimed = false;

    m_tempo = float(tempo);
    m_seekLength = seekLength;
    m_sequenceLength = sequenceLength;
    m_overlap = overlap;
    // Covers both the furthest sequence the search can pick and the skip after it. At 44100 Hz and
    // tempo 1.5: 1234 + max(3573 + 1234, 3616) = 6041.
    m_samplesRequired = seekLength + std::max(std::size_t(nominalSkip + 0.5) + overlap, sequenceLength);
    m_nominalSkip = nominalSkip;
    m_skipFraction = 0.0f;
    return S_OK;
}

HRESULT CTimeDomainStretch::AppendInput(std::span<const float> frames, u32 channelCount, u32 channel)
{
    std::span<float> added;
    QRW_RETURN_IF_FAILED(m_input.Extend(frames.size() / channelCount, added));
    for (std::size_t i = 0; i < added.size(); ++i)
        added[i] = frames[i * channelCount + channel];
    return S_OK;
}

std::size_t CTimeDomainStretch::TakeOutput(std::span<float> frames, u32 channelCount, u32 channel)
{
    const std::span<const float> ready = m_output.Samples();
    const std::size_t count = std::min(ready.size(), frames.size() / channelCount);
    for (std::size_t i = 0; i < count; ++i)
        frames[i * channelCount + channel] = ready[i];
    m_output.Consume(count);
    return count;
}

HRESULT CTimeDomainStretch::Process()
{
    if (m_tempo == 1.0f) {
        QRW_RETURN_IF_FAILED(m_output.Append(m_input.Samples()));
        m_input.Consume(m_input.Count());
        return S_OK;
    }
    if (!m_tailPrimed) {
        if (m_input.Count() < m_overlap)
            return S_OK;
        KeepTail(m_input.Samples());
        m_input.Consume(m_overlap);
    }
    while (m_input.Count() >= m_samplesRequired)
        QRW_RETURN_IF_FAILED(ProcessSequence());
    return S_OK;
}

HRESULT CTimeDomainStretch::ProcessSequence()
{
    // At the lowest rates the two overlaps of a sequence meet, and nothing lies between them.
    const std::size_t tailStart = m_sequenceLength - m_overlap;
    std::span<float> output;
    // Only this step can fail, so it comes first: input, tail and carried fraction are then still
    // untouched.
    QRW_RETURN_IF_FAILED(m_output.Extend(std::max(tailStart, m_overlap), output));

    const std::size_t offset = m_search.FindBestOffset(m_tail.Span().first(m_overlap), m_input.Samples(), m_seekLength);
    const std::span<const float> sequence = m_input.Samples().subspan(offset, m_sequenceLength);
    CrossFade(sequence.data(), output.data());
    std::ranges::copy(sequence.first(output.size()).subspan(m_overlap), output.subspan(m_overlap).begin());
    // Must follow CrossFade, which still reads the old tail.
    KeepTail(sequence.subspan(tailStart));

    // The skip counts from the front of the input, not from the chosen offset, so offsets do not
    // add up to drift. A nominal skip of 2977.5 alternates between 2977 and 2978.
    const float skip = m_nominalSkip + m_skipFraction;
    const i32 wholeSkip = i32(skip);
    m_skipFraction = skip - float(wholeSkip);
    m_input.Consume(std::size_t(wholeSkip));
    return S_OK;
}

void CTimeDomainStretch::CrossFade(const float* input, float* output) const
{
    const i32 overlap = i32(m_overlap);
    const float* tail = m_tail.Data();
    // With an overlap of 16, step 0 is all tail, and step 4 is 12/16 tail and 4/16 input.
    for (i32 i = 0; i < overlap; ++i)
        output[i] = float((double(tail[i]) * (overlap - i) + double(input[i]) * i) / overlap);
}

void CTimeDomainStretch::KeepTail(std::span<const float> samples)
{
    std::copy_n(samples.begin(), m_overlap, m_tail.Data());
    m_tailPrimed = true;
}
