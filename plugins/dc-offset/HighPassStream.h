#pragma once

#include "framework/process/Requests.h"
#include "plugins/dc-offset/HighPass.h"

/// One content on its way through the high-pass filter. The source is read two frames ahead of the answers, so the
/// first answer after a seek is two frames short, and the content's last two frames come from silence fed in after it.
class HighPassStream {
public:
    HighPassStream(const QRW_AUDIOMEDIATYPE& type, i32 cutoffHz);

    bool Serves(const QRW_AUDIOMEDIATYPE& type) const;
    /// Whether the cutoff lies at or above half the rate. No section can be designed there, since its poles would lie
    /// outside the unit circle, and the stream goes through as it is.
    bool PassesThrough() const { return m_passesThrough; }

    /// Answers the call's `entry`, with at least one frame unless the content has none there. `length` is the one that
    /// the source announced.
    HRESULT Fill(const QRWApiLib::FilterCall& call, QRWApiLib::RequestPtr& pullRequest,
                 const QRWApiLib::AudioBlock& entry, i64 length);

private:
    void Seek(i64 frame);
    HRESULT NextInput(const QRWApiLib::FilterCall& call, QRWApiLib::RequestPtr& pullRequest, i64 length,
                      QRWApiLib::AudioBlock& block);

    u32 m_channelMask;
    i32 m_sampleRate;
    bool m_passesThrough;
    HighPass m_filter;
    i64 m_nextFrame = 0;   // Where the answer that continues the last one starts.
    i64 m_end = INT64_MAX; // Where the input ended, once the reading has come that far.
};
