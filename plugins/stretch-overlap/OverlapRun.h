/*
 * Declares a stretch run that is tied to one ratio for its whole life; its engine work is reached
 * only through the virtual calls of the base class.
 */
#pragma once

#include "dsp/TimeDomainStretch.h"
#include "plugins/common/StretchRun.h"

#include <vector>

/// Each channel goes through an overlap-add engine of its own.
class OverlapRun final : public QueuedStretchRun {
public:
    explicit OverlapRun(double ratio) : m_ratio(ratio) {}

private:
    HRESULT CreateEngines(const RunStart& start) override;
    HRESULT Put(std::span<const float> samples) override;
    HRESULT Flush() override;
    std::size_t ReadyFrames() const override;
    HRESULT Take(std::span<float> samples) override;

    const double m_ratio;
    std::vector<CTimeDomainStretch> m_engines;
};
