#pragma once

#include "dsp/SampleQueue.h"
#include "qrw/Results.h"

#include <memory>
#include <span>

namespace soundtouch {
class SoundTouch;
}

struct SoundTouchSettings {
    float tempo = 1.0f;
    float pitchOctaves = 0.0f;
    bool sse = false;
};

/// One processing object of the SoundTouch library, with result codes in place of its exceptions. Samples are
/// interleaved.
class SoundTouchProcessor {
public:
    SoundTouchProcessor();
    ~SoundTouchProcessor();

    /// Comes first. A rate or a number of channels that the library cannot take (it stops at 192 kHz and at 16
    /// channels) is QRW_E_FORMAT_MISMATCH.
    HRESULT Open(const SoundTouchSettings& settings, i32 sampleRate, u32 channels);

    HRESULT Put(std::span<const float> samples);
    /// Turns all the input that is still held into output.
    HRESULT Flush();

    std::size_t ReadyFrames() const;
    /// No more than are ready.
    HRESULT Receive(std::span<float> samples);

    /// One of the library's settings, as the library reports it. Open comes first.
    int Setting(int id) const;

private:
    /// Moves what the library has made into the queue below. Output left in the library makes every later put cost as
    /// much as all the output so far. Without room in the queue, the output waits in the library.
    void TakeOutput();

    std::unique_ptr<soundtouch::SoundTouch> m_library;
    SampleQueue m_ready;
};
