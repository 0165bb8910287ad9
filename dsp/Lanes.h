// Vectors whose lanes each compute exactly what a scalar would.
#pragma once

#include "qrw/Types.h"

#include <cfloat>
#include <cstring>

static_assert(FLT_EVAL_METHOD == 0, "The engines round at stated points: build with SSE2 arithmetic, not x87.");

using Float4 = float __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Int4 = i32 __attribute__((vector_size(16)));

/// Neither needs an aligned address.
inline Float4 Load4(const float* from)
{
    Float4 lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline void Store4(float* to, Float4 lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

inline Float4 Splat4(float value)
{
    return Float4{value, value, value, value};
}
