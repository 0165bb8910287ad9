#include "plugins/common/SoundTouchProcessor.h"

#include "framework/object/Errors.h"
#include "platform/Sync.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <vector>

// The library exports these two, but does not install their header.
uint detectCPUextensions();
void disableExtensions(uint disabledMask);

using QRWApiLib::CatchExceptions;

namespace {

/// The library's time stretch takes no higher rate.
constexpr i32 kHighestRate = 192000;

constexpr int kSequenceMs = 82;
constexpr int kSeekWindowMs = 14;
constexpr int kOverlapMs = 12;
constexpr int kAntiAliasTaps = 32;

/// The library's flush gives up after 200 pieces of 128 silent frames. This leaves it a few to spare.
constexpr int kFlushReachFrames = 192 * 128;

CCriticalSection g_extensionsSection;

/// An object chooses its code as it is made, by a mask that the whole process shares.
class ExtensionsScope {
public:
    explicit ExtensionsScope(bool allowed) { disableExtensions(allowed ? 0u : ~0u); }
    ~ExtensionsScope() { disableExtensions(~m_enabledBefore); }

private:
    const CCriticalSectionLock m_lock{g_extensionsSection};
    const uint m_enabledBefore = detectCPUextensions();
};

std::unique_ptr<soundtouch::SoundTouch> MakeLibraryObject(bool sse)
{
    const ExtensionsScope extensions(sse);
    return std::make_unique<soundtouch::SoundTouch>();
}

} // namespace

SoundTouchProcessor::SoundTouchProcessor() = default;
SoundTouchProcessor::~SoundTouchProcessor() = default;

HRESULT SoundTouchProcessor::Open(const SoundTouchSettings& settings, i32 sampleRate, u32 channels)
{
    return CatchExceptions([&] {
        // The library throws on what it cannot take, and a refusal is routine, not a failure.
        if (sampleRate <= 0 || sampleRate > kHighestRate || channels == 0 || channels > SOUNDTOUCH_MAX_CHANNELS)
            return QRW_E_FORMAT_MISMATCH;
        m_library = MakeLibraryObject(settings.sse);
        m_library->setPitchOctaves(settings.pitchOctaves);
        m_library->setTempo(settings.tempo);
        m_library->setSampleRate(uint(sampleRate));
        m_library->setChannels(channels);
        m_library->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
        m_library->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
        m_library->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
        m_library->setSetting(SETTING_USE_QUICKSEEK, 0);
        m_library->setSetting(SETTING_AA_FILTER_LENGTH, kAntiAliasTaps);
        // The length comes before the switch: switching the filter on fills it for the length then in force, and in
        // the other order nearly every sample of the output differs.
        m_library->setSetting(SETTING_USE_AA_FILTER, 1);
        return S_OK;
    });
}

HRESULT SoundTouchProcessor::Put(std::span<const float> samples)
{
    return CatchExceptions([&] {
        m_library->putSamples(samples.data(), uint(samples.size() / m_library->numChannels()));
        TakeOutput();
        return S_OK;
    });
}

HRESULT SoundTouchProcessor::Flush()
{
    return CatchExceptions([&] {
        // At the highest rates and tempos the library holds more than its flush would push out.
        const int beyondReach = m_library->getSetting(SETTING_INITIAL_LATENCY) - kFlushReachFrames;
        if (beyondReach > 0)
            QRW_RETURN_IF_FAILED(Put(std::vector<float>(std::size_t(beyondReach) * m_library->numChannels())));
        // The flush trims the output to the length that the input should give. What was taken before never reaches past
        // that length, so taking it early leaves nothing for the trim to miss.
        m_library->flush();
        TakeOutput();
        return S_OK;
    });
}

void SoundTouchProcessor::TakeOutput()
{
    const std::size_t frames = m_library->numSamples();
    std::span<float> added;
    if (frames != 0 && SUCCEEDED(m_ready.Extend(frames * m_library->numChannels(), added)))
        m_library->receiveSamples(added.data(), uint(frames));
}

std::size_t SoundTouchProcessor::ReadyFrames() const
{
    return m_ready.Count() / m_library->numChannels() + m_library->numSamples();
}

HRESULT SoundTouchProcessor::Receive(std::span<float> samples)
{
    return CatchExceptions([&] {
        // The queue holds the older part; what it had no room for is still in the library.
        const std::size_t queued = std::min(samples.size(), m_ready.Count());
        std::ranges::copy(m_ready.Samples().first(queued), samples.begin());
        m_ready.Consume(queued);
        if (queued < samples.size())
            m_library->receiveSamples(samples.data() + queued,
                                      uint((samples.size() - queued) / m_library->numChannels()));
        return S_OK;
    });
}

int SoundTouchProcessor::Setting(int id) const
{
    return m_library->getSetting(id);
}
