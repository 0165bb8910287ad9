// The processor extensions that the base library may use. The processing classes go by the host's value instead.
#pragma once

#include "qrw/Types.h"

#include <string>

namespace Corvane::Base {

inline constexpr u32 kCpuMmx = 0x1;
inline constexpr u32 kCpuIntegerSse = 0x2;
inline constexpr u32 kCpuSse = 0x4;
inline constexpr u32 kCpuSse2 = 0x8;
inline constexpr u32 kCpuSse3 = 0x10;
inline constexpr u32 kCpuSsse3 = 0x20;
inline constexpr u32 kCpuSse41 = 0x40;
inline constexpr u32 kCpuSse42 = 0x80;
inline constexpr u32 kCpu3DNow = 0x100;
inline constexpr u32 kCpu3DNowExtensions = 0x200;

/// MMX up to SSE4.2, each of which builds on all before it.
inline constexpr u32 kCpuChain = 0xFF;

/// What the identification instruction tells. A leaf that the processor lacks reads as zeros.
struct CpuIdentity {
    std::string vendor;
    u32 signature;
    u32 featuresEcx;
    u32 featuresEdx;
    u32 extendedFeaturesEdx;
};

CpuIdentity IdentifyCpu();

/// Adds the processor's extensions to the detected ones, and enables those that are safe on it by default.
void DetectCpuFeatures(const CpuIdentity& cpu);

/// Drops each extension that lacks one it builds on. Unknown bits pass.
u32 NormalizeCpuFeatures(u32 mask);

/// Enables the detected extensions among `requested`, and no others.
void SetEnabledCpuFeatures(u32 requested);

/// Both are 0 until the first detection.
u32 GetDetectedCpuFeatures();
u32 GetEnabledCpuFeatures();

/// Back to the state before any detection, so that a test can detect one processor after another.
void ForgetCpuFeaturesForTests();

} // namespace Corvane::Base
