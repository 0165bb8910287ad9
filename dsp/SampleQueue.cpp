#include "dsp/SampleQueue.h"

HRESULT SampleQueue::Extend(std::size_t count, std::span<float>& added)
{
    if (count > m_buffer.Count() - m_end) {
        // Room for as much again as has to be moved keeps the moves rare.
        QRW_RETURN_IF_FAILED(m_buffer.Reserve(2 * u64(Count()) + count));
        if (m_begin != 0)
            std::ranges::copy(Samples(), m_buffer.Data());
        m_end -= std::exchange(m_begin, 0);
    }
    added = m_buffer.Span().subspan(m_end, count);
    m_end += count;
    return S_OK;
}

HRESULT SampleQueue::Append(std::span<const float> samples)
{
    std::span<float> added;
    QRW_RETURN_IF_FAILED(Extend(samples.size(), added));
    std::ranges::copy(samples, added.begin());
    return S_OK;
}
