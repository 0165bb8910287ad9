#include "base/Numeric.h"

#include "base/CpuFeatures.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Corvane::Base {

namespace {

template <class Real>
Real HalfFurtherFromZero(Real x)
{
    return x >= 0 ? x + Real(0.5) : x - Real(0.5);
}

} // namespace

i64 TruncateToInt64(double x)
{
    return std::fabs(x) < 0x1p63 ? i64(x) : std::numeric_limits<i64>::min();
}

i32 TruncateToIntX87(double x)
{
    return i32(TruncateToInt64(x));
}

i32 TruncateToInt(double x)
{
    // The two units differ only on what does not fit, so the usual case need not look at the mask.
    if (std::fabs(x) < 0x1p31)
        return i32(x);
    return GetEnabledCpuFeatures() & kCpuSse2 ? std::numeric_limits<i32>::min() : TruncateToIntX87(x);
}

i32 RoundToInt(double x)
{
    return TruncateToInt(HalfFurtherFromZero(x));
}

i32 RoundToInt(float x)
{
    return TruncateToInt(HalfFurtherFromZero(x));
}

i32 RoundToIntX87(double x)
{
    return TruncateToIntX87(HalfFurtherFromZero(x));
}

i64 RoundToInt64Even(double x)
{
    // The IEEE remainder is exact, and is taken from the nearest multiple with ties to even.
    return TruncateToInt64(x - std::remainder(x, 1.0));
}

void ByteSwap32(u32* words, i32 count)
{
    for (i32 i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}

u32 FloorLog2(u32 x)
{
    return u32(std::bit_width(x | 1)) - 1;
}

double Log2(double x)
{
    return std::log(x) / std::log(2.0);
}

float Log2(float x)
{
    return float(std::log(double(x))) / float(std::log(2.0));
}

} // namespace Corvane::Base
