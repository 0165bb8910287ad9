#include "plugins/common/SoundTouchFilter.h"

#include "base/GrowableArray.h"
#include "framework/object/ModuleGlobals.h"
#include "framework/registry/SystemSetting.h"

#include <ranges>
#include <vector>

namespace {

class SoundTouchRun final : public QueuedStretchRun {
public:
    explicit SoundTouchRun(const SoundTouchSettings& settings) : m_settings(settings) {}

private:
    HRESULT CreateEngines(const RunStart& start) override
    {
        const bool stereo = start.channelMask == QRW_CHANNELS_STEREO;
        m_settings.sse &= stereo;
        m_instances = std::vector<SoundTouchProcessor>(stereo ? 1 : start.channels);
        for (SoundTouchProcessor& instance : m_instances)
            QRW_RETURN_IF_FAILED(instance.Open(m_settings, start.sampleRate, stereo ? 2 : 1));
        return S_OK;
    }

    HRESULT Put(std::span<const float> samples) override
    {
        if (m_instances.size() == 1)
            return m_instances[0].Put(samples);
        std::span<float> lane;
        QRW_RETURN_IF_FAILED(LaneFor(samples, &lane));
        for (u32 channel = 0; channel < Channels(); ++channel) {
            for (std::size_t i = 0; i < lane.size(); ++i)
                lane[i] = samples[i * Channels() + channel];
            QRW_RETURN_IF_FAILED(m_instances[channel].Put(lane));
        }
        return S_OK;
    }

    HRESULT Flush() override
    {
        for (SoundTouchProcessor& instance : m_instances)
            QRW_RETURN_IF_FAILED(instance.Flush());
        return S_OK;
    }

    std::size_t ReadyFrames() const override
    {
        return std::ranges::min_element(m_instances, {}, &SoundTouchProcessor::ReadyFrames)->ReadyFrames();
    }

    HRESULT Take(std::span<float> samples) override
    {
        if (m_instances.size() == 1)
            return m_instances[0].Receive(samples);
        std::span<float> lane;
        QRW_RETURN_IF_FAILED(LaneFor(samples, &lane));
        for (u32 channel = 0; channel < Channels(); ++channel) {
            QRW_RETURN_IF_FAILED(m_instances[channel].Receive(lane));
            for (std::size_t i = 0; i < lane.size(); ++i)
                samples[i * Channels() + channel] = lane[i];
        }
        return S_OK;
    }

    /// Room for one channel of these samples.
    HRESULT LaneFor(std::span<const float> samples, std::span<float>* lane)
    {
        const std::size_t frames = samples.size() / Channels();
        QRW_RETURN_IF_FAILED(m_scratch.Reserve(frames));
        *lane = m_scratch.Span().first(frames);
        return S_OK;
    }

    SoundTouchSettings m_settings;
    std::vector<SoundTouchProcessor> m_instances;
    CGrowableArrayT<float> m_scratch;
};

} // namespace

std::unique_ptr<StretchRun> NewSoundTouchRun(const SoundTouchSettings& settings)
{
    return std::make_unique<SoundTouchRun>(settings);
}

bool HostAllowsSse()
{
    const QRWApiLib::CQRW_SystemSetting* setting = QRWApiLib::GetSystemSetting();
    return setting && (setting->GetCpuFeatureMask() & QRW_CPU_SSE);
}
