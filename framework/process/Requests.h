// The request that a filter is answering, and the requests that it sends upstream to do so.
#pragma once

#include "platform/InterfacePtr.h"
#include "qrw/Filter.h"

#include <optional>
#include <span>

namespace QRWApiLib {

using RequestPtr = CQRWCPP_InterfacePtr<IQRW_ProcessRequest>;
using BufferPtr = CQRWCPP_InterfacePtr<IQRW_MemoryBuffer>;

/// One request for audio that has reached an active filter.
struct FilterCall {
    IQRW_Filter& source;
    IQRW_ProcessRequest& request;
    u32 kind;
    QRW_CONTENTKEY key;

    /// Lets the source answer in the filter's place.
    HRESULT PassThrough() const { return source.Process(&request, kind); }

    /// Whether the host allows the filter to read the whole content first.
    bool MayAnalyze() const { return key.Mode == QRW_CONTENTMODE_ANALYZE; }

    /// Runs the handler for the request's kind.
    template <class Fill, class Negotiate>
    HRESULT Dispatch(Fill fill, Negotiate negotiate) const
    {
        switch (kind & QRW_REQUEST_KIND_MASK) {
        case QRW_REQUEST_FILL:
            return fill();
        case QRW_REQUEST_NEGOTIATE:
            return negotiate();
        default:
            return QRW_E_UNKNOWN_REQUEST;
        }
    }
};

/// An entry or a result. An entry may lack its buffer, and so may a result with no frames.
struct AudioBlock {
    QRW_AUDIOMEDIATYPE type{};
    BufferPtr buffer;
};

/// What a filter asks of an entry besides float samples that the host finds usable.
struct EntryRule {
    std::optional<i32> sampleRate;
    std::optional<u32> channelMask;
    u32 flags = 0;
    bool needsFrames = false;

    /// The rate and layout of `format`.
    static EntryRule Like(const QRW_AUDIOMEDIATYPE& format)
    {
        return {i32{format.sampleRate}, u32{format.channelMask}};
    }

    bool Accepts(const AudioBlock& entry) const;
};

/// Empties a kept request when the scope ends, so that it holds on to no buffer between blocks.
class ScopedInterfaceHolder {
public:
    explicit ScopedInterfaceHolder(const RequestPtr& request) : m_request(request) {}
    ~ScopedInterfaceHolder() { m_request->Clear(); }
    ScopedInterfaceHolder(const ScopedInterfaceHolder&) = delete;
    ScopedInterfaceHolder& operator=(const ScopedInterfaceHolder&) = delete;

private:
    const RequestPtr m_request;
};

/// Input 0 of a filter, or null.
HRESULT GetUpstreamSource(IQRW_Filter* filter, IQRW_Filter** out);

/// Has the host make the request unless there is one already.
HRESULT EnsureRequest(RequestPtr& request);

/// A new request for a content.
HRESULT CreateRequestFor(const QRW_CONTENTKEY& key, RequestPtr* out);

HRESULT ReadEntry(IQRW_ProcessRequest& request, i32 index, AudioBlock* entry);

/// The first entry that the rule accepts, or QRW_E_FORMAT_MISMATCH.
HRESULT FindEntry(IQRW_ProcessRequest& request, const EntryRule& rule, AudioBlock* entry);

/// A source's answer. One that no kernel could read or write in place (frames with no buffer, more samples than its
/// buffer holds, or not float) is QRW_E_FORMAT_MISMATCH.
HRESULT ReadResult(IQRW_ProcessRequest& request, AudioBlock* result);

/// QRW_E_FORMAT_MISMATCH for an answer with frames that the request has no room for: too many, or of another size.
HRESULT CheckAnswer(const QRW_AUDIOMEDIATYPE& asked, const QRW_AUDIOMEDIATYPE& answer);

/// Copies the samples of an answer with frames to the start of `to`, which may lie in the same memory. One with more
/// samples than `to` has room for is QRW_E_FORMAT_MISMATCH.
HRESULT CopySamples(const AudioBlock& answer, std::span<float> to);

/// Adds `entry` to a request that is made on behalf of `origin`, and has the host complete it.
HRESULT ForwardEntry(IQRW_ProcessRequest& origin, const AudioBlock& entry, IQRW_ProcessRequest& into);

/// The in-place fill: asks the source for the entries that the rule accepts, through the kept `pullRequest`, and makes
/// its answer the answer of the call. The caller then works on `block` where it lies.
HRESULT PullInPlace(const FilterCall& call, RequestPtr& pullRequest, const EntryRule& rule, AudioBlock* block);

} // namespace QRWApiLib
