// Before samples flow, each filter learns which types its source can deliver and answers with the float ones.
#pragma once

#include "framework/object/ModuleGlobals.h"
#include "framework/process/Requests.h"

namespace QRWApiLib {

/// The one float type that a filter has settled on for a content; empty until then.
using NegotiatedFormat = std::optional<QRW_AUDIOMEDIATYPE>;

/// Among the types that a request lists, the float one with the highest rate; the first of equals. Leaves *choice empty
/// when there is none.
HRESULT ChooseFloatMediaType(IQRW_ProcessRequest& request, NegotiatedFormat* choice);

/// Asks the source, answers with the one chosen type and keeps it in `format`, which a failure leaves alone. A filter
/// that consumes `tempo` frames for each that it delivers announces the length divided by that.
HRESULT NegotiateFloatMediaType(IQRW_Filter& source, IQRW_ProcessRequest& request, u32 kind, NegotiatedFormat& format,
                                double tempo = 1.0);

/// Negotiates on the filter's own behalf, unless the format is known: for a fill that came first, or for an analysis.
HRESULT EnsureFloatMediaType(const FilterCall& call, NegotiatedFormat& format, double tempo = 1.0);
/// *used receives the request that negotiated, if one did.
HRESULT EnsureFloatMediaType(IQRW_Filter& source, const QRW_CONTENTKEY& key, NegotiatedFormat& format,
                             RequestPtr* used = nullptr);

/// A new request that lists everything the source offers for a content.
HRESULT ListSourceMediaTypes(IQRW_Filter& source, const QRW_CONTENTKEY& key, RequestPtr* out);

/// Adds to `into` each type of `from` that it does not list yet.
HRESULT AppendMissingMediaTypes(IQRW_ProcessRequest& from, IQRW_ProcessRequest& into);

/// May rewrite a float type that the source offers; answers false to drop it.
using MediaTypeRewriter = bool (*)(QRW_AUDIOMEDIATYPE& type);

/// Answers with all the source's float types, each once and in order. `scratch` is a request that the filter keeps.
HRESULT KeepFloatMediaTypes(const FilterCall& call, RequestPtr& scratch, MediaTypeRewriter rewrite = nullptr);

/// Calls `visit` with each type that a request lists, up to the first failure.
template <class Visit>
HRESULT ForEachMediaType(IQRW_ProcessRequest& request, Visit visit)
{
    for (i32 i = 0; i < request.GetEntryCount(); ++i) {
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        QRW_RETURN_IF_FAILED(Made(request.GetEntryType(i, &type), type));
        QRW_RETURN_IF_FAILED(visit(*type));
    }
    return S_OK;
}

} // namespace QRWApiLib
