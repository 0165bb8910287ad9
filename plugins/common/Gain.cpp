#include "plugins/common/Gain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <xmmintrin.h>

float ToFloatGain(double gain)
{
    return float(std::min<double>(gain, std::numeric_limits<float>::max()));
}

void Scale(std::span<float> samples, float gain)
{
    for (float& sample : samples)
        sample *= gain;
}

float FindPeak(std::span<const float> samples, float peak)
{
    // A maximum is the same in any order, so eight run side by side. On a NaN, maxps keeps its second operand.
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 low = _mm_set1_ps(peak);
    __m128 high = low;
    for (; samples.size() >= 8; samples = samples.subspan(8)) {
        low = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(&samples[0])), low);
        high = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(&samples[4])), high);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(low, high));
    peak = std::ranges::max(lanes);
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}
