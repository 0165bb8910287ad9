#pragma once

#include "dsp/OverlapSearch.h"
#include "dsp/SampleQueue.h"

#include <span>

/// Changes the duration of one channel but not its pitch. It joins sequences of 82 ms with cross-fades of 28 ms, each
/// taken from the place within 28 ms that continues the one before it best.
class CTimeDomainStretch {
public:
    CTimeDomainStretch() = default;
    explicit CTimeDomainStretch(SearchLanes lanes) : m_search(lanes) {}

    /// The tempo is the input consumed for each sample of output; at 1, as in a new engine, the input passes through.
    /// E_INVALIDARG if the engine could not advance (below 208 Hz, or at a tempo that is not positive), or
    /// E_OUTOFMEMORY; the parameters then stay as they were.
    HRESULT SetParameters(double tempo, u32 sampleRate);

    /// Queues one channel of interleaved frames. S_OK or E_OUTOFMEMORY.
    HRESULT AppendInput(std::span<const float> frames, u32 channelCount = 1, u32 channel = 0);

    /// Turns as much of the queued input as it can into output. S_OK or E_OUTOFMEMORY.
    HRESULT Process();

    std::size_t InputCount() const { return m_input.Count(); }
    std::size_t OutputCount() const { return m_output.Count(); }

    /// Moves finished samples into one channel of interleaved frames, and answers how many frames that filled.
    std::size_t TakeOutput(std::span<float> frames, u32 channelCount = 1, u32 channel = 0);

private:
    HRESULT ProcessSequence();
    void CrossFade(const float* input, float* output) const;
    void KeepTail(std::span<const float> samples);

    float m_tempo = 1.0f;
    std::size_t m_seekLength = 0;
    std::size_t m_sequenceLength = 0;
    std::size_t m_overlap = 0;
    std::size_t m_samplesRequired = 0;
    float m_nominalSkip = 0.0f;
    float m_skipFraction = 0.0f;

    SampleQueue m_input;
    SampleQueue m_output;
    FloatSampleBuffer m_tail; ///< The end of the sequence before, still to be faded out.
    bool m_tailPrimed = false;
    OverlapSearch m_search{WidestSearchLanes()};
};
