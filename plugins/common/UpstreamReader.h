#pragma once

#include "framework/process/Requests.h"

#include <functional>
#include <span>

/// Reads a filter's source, for the length of one fill, at positions of the filter's own choosing.
///
/// A source may answer with fewer frames than were asked for, and answers with none past its end. An answer with more,
/// or in another layout, is QRW_E_FORMAT_MISMATCH.
class UpstreamReader {
public:
    using Consumer = std::function<HRESULT(std::span<const float> samples)>;

    /// Asks for frames like those of `type` through `request`, which the filter keeps.
    UpstreamReader(const QRWApiLib::FilterCall& call, IQRW_ProcessRequest& request, const QRW_AUDIOMEDIATYPE& type)
        : m_call(call), m_request(request), m_type(type)
    {
    }

    /// Asks once, and shows the answer where it lies, unless it is empty. With no buffer given, the source brings one.
    HRESULT Read(i64 startFrame, i32 frames, const Consumer& consume, i32* framesRead,
                 IQRW_MemoryBuffer* buffer = nullptr);

    /// Fills the caller's memory, asking as often as it takes. What lies past the end is silence.
    HRESULT ReadInto(i64 startFrame, std::span<float> samples);

private:
    HRESULT Ask(const QRWApiLib::AudioBlock& entry, QRWApiLib::AudioBlock* answer);
    HRESULT AskInto(i64 startFrame, std::span<float> samples, i32* framesRead);

    const QRWApiLib::FilterCall& m_call;
    IQRW_ProcessRequest& m_request;
    const QRW_AUDIOMEDIATYPE& m_type;
};
