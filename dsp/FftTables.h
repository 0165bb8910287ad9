// The tables behind the transforms and windows, for every power of two from 2 to 65536. They are written only while
// the module starts and stops, so engines read them from any thread without a lock.
#pragma once

#include "qrw/Results.h"

#include <span>

inline constexpr std::size_t kMaxFftSize = 65536;

/// S_OK or E_OUTOFMEMORY. Tables that are already built stay as they are.
HRESULT InitFftTables();

/// Harmless when there are no tables.
void FreeFftTables();

enum class FftDirection { Forward, Inverse };

/// The first half of the unit circle in n steps, clockwise for the forward transform.
struct Twiddles {
    const float* cosine;
    const float* sine;
};

Twiddles TwiddleTable(std::size_t n, FftDirection direction);

/// The clockwise quarter circle in bins / 2 steps, with which the power spectrum separates its bins. It comes from a
/// recurrence in floats, whose drift is part of every learnt noise profile.
Twiddles SplitTwiddleTable(std::size_t bins);

/// Entry i is i with its log2(n) low bits in reverse order.
const u16* BitReversalTable(std::size_t n);

enum class WindowType : u32 { Triangle = 1, Hamming = 2, Hann = 3 };

/// Multiplies the samples by a window of their length, which is computed if it has no table. Hamming and Hann are the
/// symmetric forms. Any other type changes nothing.
void ApplyWindowTable(WindowType type, std::span<float> samples);
