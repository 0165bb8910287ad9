// Test signals, and ways to look at them.
#pragma once

#include "host/Clip.h"

#include <gtest/gtest.h>

#include <functional>

using StandIn::MemoryClip;

struct Layout {
    u32 channelMask;
    i32 sampleRate = 48000;

    constexpr Layout At(i32 rate) const { return {channelMask, rate}; }
};

inline constexpr Layout kMono{QRW_CHANNELS_MONO};
inline constexpr Layout kStereo{QRW_CHANNELS_STEREO};
/// 5.1; channel 3 is the low-frequency one.
inline constexpr Layout kSurround{0x8000003F};

using Formula = std::function<double(i64 frame, int channel)>;

MemoryClip Samples(Layout layout, std::vector<float> interleaved);
MemoryClip Generate(Layout layout, i64 frames, const Formula& formula);
MemoryClip Constant(Layout layout, i64 frames, float value);
/// (frame * channels + channel) * step, so that every sample tells where it came from.
MemoryClip Ramp(Layout layout, i64 frames, double step = 1.0);
/// The same in every channel, from phase 0.
MemoryClip Sine(Layout layout, i64 frames, double hertz, double amplitude = 0.5);
/// Uniform within the amplitude, independent in each channel, and the same on every system.
MemoryClip Noise(Layout layout, i64 frames, double amplitude = 0.5, u32 seed = 1);

/// A clip that takes no memory, for very long contents.
std::shared_ptr<StandIn::Clip> Computed(Layout layout, i64 frames, Formula formula);

MemoryClip Slice(const MemoryClip& clip, i64 firstFrame, i64 frames);
/// One channel, as a mono clip.
MemoryClip Channel(const MemoryClip& clip, int channel);
MemoryClip Join(MemoryClip first, const MemoryClip& second);

// Over all channels. A NaN among the samples makes the answer NaN.
double Peak(const MemoryClip& clip);
double Rms(const MemoryClip& clip);
double Mean(const MemoryClip& clip);

/// The same layout, rate and length, and no sample further off than `tolerance`. Names the first that is.
testing::AssertionResult SameAudio(const MemoryClip& actual, const MemoryClip& expected, double tolerance = 0.0);
