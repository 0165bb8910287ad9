// Each correlation is a sum in a fixed order, but the candidates are independent. So every lane takes a stretch of the
// candidates, and the input is laid out in rows: row r holds, for each lane, sample r of that lane's stretch. The inner
// loop then only ever loads whole, aligned rows.
#include "dsp/OverlapSearch.h"

#include "dsp/Lanes.h"

#include <memory>

namespace {

/// Sums in flight: enough to hide the latency of an addition, and few enough for the registers (8 in 32-bit code).
constexpr std::size_t kSums = sizeof(void*) == 8 ? 12 : 6;

template <class Row>
[[gnu::always_inline]] inline void Correlate(std::span<const double> reference, const double* rowData,
                                             std::size_t candidatesPerLane, double* correlations)
{
    constexpr std::size_t kLanes = sizeof(Row) / sizeof(double);
    const Row* rows = reinterpret_cast<const Row*>(rowData);
    for (std::size_t first = 0; first < candidatesPerLane; first += kSums) {
        Row sums[kSums] = {};
        for (std::size_t i = 1; i < reference.size(); ++i) {
#pragma GCC unroll 16
            for (std::size_t k = 0; k < kSums; ++k)
                sums[k] += rows[first + i + k] * reference[i];
        }
#pragma GCC unroll 16
        for (std::size_t k = 0; k < kSums; ++k) {
            const Row sum = sums[k];
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                correlations[lane * candidatesPerLane + first + k] = sum[lane];
        }
    }
}

void CorrelateSse2(std::span<const double> reference, const double* rows, std::size_t candidatesPerLane,
                   double* correlations)
{
    Correlate<Double2>(reference, rows, candidatesPerLane, correlations);
}

[[gnu::target("avx2,fma")]] void CorrelateAvx2(std::span<const double> reference, const double* rows,
                                               std::size_t candidatesPerLane, double* correlations)
{
    Correlate<Double4>(reference, rows, candidatesPerLane, correlations);
}

double* AlignedForRows(std::span<double> memory)
{
    void* start = memory.data();
    std::size_t room = memory.size_bytes();
    return static_cast<double*>(std::align(sizeof(Double4), 0, start, room));
}

} // namespace

SearchLanes WidestSearchLanes()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? SearchLanes::Avx2 : SearchLanes::Sse2;
}

std::size_t OverlapSearch::CandidatesPerLane(std::size_t seekLength) const
{
    const std::size_t perPass = m_lanes * kSums;
    return (seekLength + perPass - 1) / perPass * kSums;
}

HRESULT OverlapSearch::Reserve(std::size_t overlap, std::size_t seekLength)
{
    constexpr std::size_t kAlignmentSlack = sizeof(Double4) / sizeof(double);
    const u64 candidatesPerLane = CandidatesPerLane(seekLength);
    QRW_RETURN_IF_FAILED(m_rows.Reserve((candidatesPerLane + overlap) * m_lanes + kAlignmentSlack));
    QRW_RETURN_IF_FAILED(m_reference.Reserve(overlap));
    return m_correlations.Reserve(candidatesPerLane * m_lanes);
}

std::size_t OverlapSearch::FindBestOffset(std::span<const float> tail, std::span<const float> input,
                                          std::size_t seekLength)
{
    const std::size_t overlap = tail.size();
    const std::span<double> reference = m_reference.Span().first(overlap);
    for (i32 i = 0; i < i32(overlap); ++i)
        reference[i] = float(double(i) * (i32(overlap) - i)) * tail[i];

    // The last lanes are padded with candidates that nobody looks at.
    const std::size_t candidatesPerLane = CandidatesPerLane(seekLength);
    double* rows = AlignedForRows(m_rows.Span());
    for (std::size_t lane = 0; lane < m_lanes; ++lane) {
        for (std::size_t row = 0; row < candidatesPerLane + overlap; ++row) {
            const std::size_t position = lane * candidatesPerLane + row;
            rows[row * m_lanes + lane] = position < input.size() ? input[position] : 0.0f;
        }
    }

    const auto correlate = SearchLanes(m_lanes) == SearchLanes::Avx2 ? CorrelateAvx2 : CorrelateSse2;
    correlate(reference, rows, candidatesPerLane, m_correlations.Data());

    std::size_t bestOffset = 0;
    double best = -2147483648.0;
    for (std::size_t offset = 0; offset < seekLength; ++offset) {
        if (m_correlations[offset] > best) {
            best = m_correlations[offset];
            bestOffset = offset;
        }
    }
    return bestOffset;
}
