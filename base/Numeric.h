// Conversions that are defined for every argument: where a cast would overflow, they answer as the processor does.
#pragma once

#include "qrw/Types.h"

namespace Corvane::Base {

/// Toward zero. What does not fit, NaN included, gives the lowest i64.
i64 TruncateToInt64(double x);

/// The low 32 bits of TruncateToInt64.
i32 TruncateToIntX87(double x);

/// Toward zero. What does not fit gives the lowest i32 while SSE2 is enabled, else as TruncateToIntX87.
i32 TruncateToInt(double x);

/// Half away from zero, by adding a half in the argument's own precision and truncating.
i32 RoundToInt(double x);
i32 RoundToInt(float x);
i32 RoundToIntX87(double x);

/// To the nearest, ties to even, whatever the thread's rounding mode. What does not fit gives the lowest i64.
i64 RoundToInt64Even(double x);

void ByteSwap32(u32* words, i32 count);

/// The index of the highest set bit; 0 for 0.
u32 FloorLog2(u32 x);

double Log2(double x);
float Log2(float x);

} // namespace Corvane::Base
