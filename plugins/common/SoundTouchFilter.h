// The pitch shift and the WSOLA stretcher differ only in what they tell the library.
#pragma once

#include "plugins/common/SoundTouchProcessor.h"
#include "plugins/common/StretchFilter.h"

/// Stereo goes through one object, so that both sides are cut at the same places. Any other layout has an object for
/// each channel, and those never use SSE.
std::unique_ptr<StretchRun> NewSoundTouchRun(const SoundTouchSettings& settings);

bool HostAllowsSse();

template <class I>
class CQRW_SoundTouchFilterT : public CQRW_StretchFilterT<I> {
protected:
    using CQRW_StretchFilterT<I>::CQRW_StretchFilterT;

    virtual float PitchOctaves() const { return 0.0f; }

private:
    HRESULT OnPrepareProcess() final
    {
        m_sseEnabled = HostAllowsSse();
        return S_OK;
    }

    std::unique_ptr<StretchRun> NewRun() const final
    {
        return NewSoundTouchRun({.tempo = float(this->Tempo()), .pitchOctaves = PitchOctaves(), .sse = m_sseEnabled});
    }

    bool m_sseEnabled = false;
};
