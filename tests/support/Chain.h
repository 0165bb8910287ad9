#pragma once

#include "host/ClipSource.h"
#include "host/Reader.h"
#include "tests/support/Clips.h"

#include <optional>

using StandIn::kAudioContent;
using StandIn::Ref;

/// What one fill request brought.
struct Answer {
    HRESULT result;
    QRW_AUDIOMEDIATYPE type;
    MemoryClip audio; ///< Empty after a failure.

    i64 Start() const { return type.startFrame; }
};

/// What one negotiation brought.
struct Negotiation {
    HRESULT result;
    std::vector<QRW_AUDIOMEDIATYPE> types;
};

/// Filters wired in order behind a source, inside a processing run that ends with this object.
class Chain {
public:
    Chain(StandIn::Host& host, const std::vector<IQRW_Filter*>& filters, std::shared_ptr<StandIn::Clip> clip);

    StandIn::ClipSource& Source() const { return *m_source; }
    /// The filter that is asked.
    IQRW_Filter& Last() const { return *m_last; }

    void EndRun() { m_run.reset(); }
    /// Ends the run first, if it is open.
    void NewRun();

    Negotiation Negotiate();
    /// The one type that a negotiation must give. It is asked for each time.
    QRW_AUDIOMEDIATYPE Type();

    /// One request, and no other, in the type that Type, Render or Read last found; at first in that of the clip.
    Answer Fill(i64 startFrame, i64 frames);
    /// One request with these entries.
    Answer Fill(const std::vector<QRW_AUDIOMEDIATYPE>& entries, u32 kind = QRW_REQUEST_FILL);

    /// Negotiates and pulls the whole content. A failure fails the test.
    MemoryClip Render(i32 blockFrames = 4096);
    /// As Render, for a range.
    MemoryClip Read(i64 startFrame, i64 frames, i32 blockFrames = 4096);
    /// Render, for a test that expects a failure or provokes one.
    HRESULT TryRender(MemoryClip* out = nullptr, i32 blockFrames = 4096);

    /// The content of the requests to come.
    QRW_CONTENTKEY key = kAudioContent;
    /// Whether they bring a buffer to fill.
    bool entryBuffer = true;
    /// Frames that the last Render or Read had to make up as silence because the chain answered with none.
    i64 missingFrames = 0;

private:
    Ref<StandIn::ProcessRequest> NewRequest() const;
    HRESULT Pull(i64 startFrame, std::optional<i64> frames, i32 blockFrames, MemoryClip& out);

    StandIn::Host& m_host;
    QRW_AUDIOMEDIATYPE m_type;
    Ref<StandIn::ClipSource> m_source;
    Ref<IQRW_Filter> m_last;
    std::optional<StandIn::ProcessingRun> m_run;
};
