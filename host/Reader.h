// The downstream end of a chain.
#pragma once

#include "host/Host.h"
#include "host/ProcessRequest.h"
#include "qrw/Filter.h"

#include <span>

namespace StandIn {

/// An audio content that filters may analyse of their own accord.
inline constexpr QRW_CONTENTKEY kAudioContent{"{6B1D0E52-7C3A-4F19-9A64-2D85C0B7E341}"_guid, QRW_CONTENTFLAG_AUDIO,
                                              QRW_CONTENTMODE_ANALYZE, 0};

/// Keeps a processing run open on a filter.
class ProcessingRun {
public:
    explicit ProcessingRun(IQRW_Filter& filter) : m_filter(&filter), m_result(filter.BeginProcess()) {}
    ProcessingRun(ProcessingRun&&) = default;
    ~ProcessingRun()
    {
        if (m_filter && SUCCEEDED(m_result))
            m_filter->EndProcess();
    }

    HRESULT Result() const { return m_result; }

private:
    Ref<IQRW_Filter> m_filter;
    HRESULT m_result;
};

struct ReadOptions {
    /// The most that one request asks for.
    i32 blockFrames = 4096;
    /// Whether a request brings the buffer to fill, or leaves that to the chain.
    bool entryBuffer = true;
    QRW_CONTENTKEY key = kAudioContent;
};

/// Pulls one content from a filter, inside a processing run of the caller's.
class Reader {
public:
    Reader(Host& host, IQRW_Filter& filter, ReadOptions options = {});

    /// Settles on the first float type that the filter lists. It comes before everything else.
    HRESULT Negotiate();
    /// Its frame count is the content's length.
    const QRW_AUDIOMEDIATYPE& Type() const { return m_type; }

    void Seek(i64 frame) { m_position = frame; }
    i64 Position() const { return m_position; }

    /// Fills `samples` with the next frames, however short the answers are. Frames past the negotiated length are
    /// silence and are not asked for. An answer that does not fit its request gives QRW_E_FORMAT_MISMATCH.
    HRESULT Read(std::span<float> samples);
    /// Frames within the negotiated length that became silence because the filter answered with none.
    i64 MissingFrames() const { return m_missingFrames; }

private:
    HRESULT StartRequest();
    HRESULT ReadBlock(std::span<float> samples, i64& frames);

    Host& m_host;
    Ref<IQRW_Filter> m_filter;
    const ReadOptions m_options;
    Ref<ProcessRequest> m_request;
    Ref<IQRW_AssociatedObject> m_associatedObject;
    QRW_AUDIOMEDIATYPE m_type{};
    i64 m_position = 0;
    i64 m_missingFrames = 0;
};

} // namespace StandIn
