/*
 * Maps a fade position to a gain; a NaN position gives 0 and a NaN exponent the straight line.
 */
#include "dsp/FadeCurve.h"

#include <cmath>

float FadeCurve(float t, float exponent)
{
    if (!(t > 0.0f))
        return 0.0f;
    if (!(exponent > 0.0f) || exponent == 1.0f)
        return t;
    return float(std::pow(double(t), double(exponent)));
}
