#pragma once

#include "base/GrowableArray.h"

#include <algorithm>
#include <span>

using FloatSampleBuffer = CGrowableArrayT<float>;

/// First in, first out, always in one piece. Taking from the front moves nothing, and a steady stream soon stops
/// allocating.
class SampleQueue {
public:
    std::size_t Count() const { return m_end - m_begin; }
    std::span<const float> Samples() const { return {m_buffer.Data() + m_begin, Count()}; }

    /// Adds samples for the caller to fill in. A failure leaves the queue's content as it was.
    HRESULT Extend(std::size_t count, std::span<float>& added);
    HRESULT Append(std::span<const float> samples);
    /// Takes back the samples of the last Extend, when they could not be filled in.
    void Retract(std::size_t count) { m_end -= count; }

    /// Drops samples from the front: all of them, if there are fewer.
    void Consume(std::size_t count) { m_begin += std::min(count, Count()); }

private:
    FloatSampleBuffer m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
