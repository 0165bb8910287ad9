#pragma once

#include "base/GrowableArray.h"

#include <span>

/// How many candidates one vector holds. Every width finds the same offsets.
enum class SearchLanes { Sse2 = 2, Avx2 = 4 };

SearchLanes WidestSearchLanes();

/// Finds where the input best continues a tail: the offset with the largest correlation, the tail being weighted
/// towards its middle.
class OverlapSearch {
public:
    explicit OverlapSearch(SearchLanes lanes) : m_lanes(std::size_t(lanes)) {}

    /// Makes room for searches of up to these lengths. S_OK or E_OUTOFMEMORY.
    HRESULT Reserve(std::size_t overlap, std::size_t seekLength);

    /// Tries the offsets below seekLength; the earliest of equals wins. The input holds seekLength + tail.size()
    /// samples.
    std::size_t FindBestOffset(std::span<const float> tail, std::span<const float> input, std::size_t seekLength);

private:
    std::size_t CandidatesPerLane(std::size_t seekLength) const;

    std::size_t m_lanes;
    CGrowableArrayT<double> m_reference;
    CGrowableArrayT<double> m_rows;
    CGrowableArrayT<double> m_correlations;
};
