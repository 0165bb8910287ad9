#include "framework/process/Negotiation.h"

#include "framework/process/MediaRoutines.h"

#include <cmath>

namespace QRWApiLib {

namespace {

HRESULT AppendIfMissing(const QRW_AUDIOMEDIATYPE& type, IQRW_ProcessRequest& into)
{
    for (i32 i = 0; i < into.GetEntryCount(); ++i) {
        const QRW_AUDIOMEDIATYPE* listed = nullptr;
        QRW_RETURN_IF_FAILED(Made(into.GetEntryType(i, &listed), listed));
        if (IsSameMediaType(&type, listed, 1))
            return S_OK;
    }
    return into.AddEntry(&type, nullptr);
}

} // namespace

HRESULT ChooseFloatMediaType(IQRW_ProcessRequest& request, NegotiatedFormat* choice)
{
    choice->reset();
    return ForEachMediaType(request, [choice](const QRW_AUDIOMEDIATYPE& type) {
        if (type.format == QRW_FORMAT_FLOAT32 && type.sampleRate > (*choice ? (*choice)->sampleRate : 0))
            *choice = MakeFloatMediaType(type.sampleRate, type.channelMask, type.frameCount);
        return S_OK;
    });
}

HRESULT NegotiateFloatMediaType(IQRW_Filter& source, IQRW_ProcessRequest& request, u32 kind, NegotiatedFormat& format,
                                double tempo)
{
    QRW_RETURN_IF_FAILED(source.Process(&request, kind));
    NegotiatedFormat choice;
    QRW_RETURN_IF_FAILED(ChooseFloatMediaType(request, &choice));
    if (!choice)
        return QRW_E_NO_FLOAT_FORMAT;
    if (tempo != 1.0)
        choice->frameCount = i64(std::floor(double(choice->frameCount) / tempo));

    QRW_RETURN_IF_FAILED(request.ClearEntries());
    QRW_RETURN_IF_FAILED(request.AddEntry(&*choice, nullptr));
    format = choice;
    return S_OK;
}

HRESULT EnsureFloatMediaType(const FilterCall& call, NegotiatedFormat& format, double tempo)
{
    if (format)
        return S_OK;
    RequestPtr request;
    QRW_RETURN_IF_FAILED(EnsureRequest(request));
    QRW_RETURN_IF_FAILED(request->InitializeFrom(&call.request, 0));
    return NegotiateFloatMediaType(call.source, *request, QRW_REQUEST_NEGOTIATE, format, tempo);
}

HRESULT EnsureFloatMediaType(IQRW_Filter& source, const QRW_CONTENTKEY& key, NegotiatedFormat& format, RequestPtr* used)
{
    if (format)
        return S_OK;
    RequestPtr request;
    QRW_RETURN_IF_FAILED(CreateRequestFor(key, &request));
    if (used)
        *used = request;
    return NegotiateFloatMediaType(source, *request, QRW_REQUEST_NEGOTIATE, format);
}

HRESULT ListSourceMediaTypes(IQRW_Filter& source, const QRW_CONTENTKEY& key, RequestPtr* out)
{
    QRW_RETURN_IF_FAILED(CreateRequestFor(key, out));
    return source.Process(out->Get(), QRW_REQUEST_NEGOTIATE);
}

HRESULT AppendMissingMediaTypes(IQRW_ProcessRequest& from, IQRW_ProcessRequest& into)
{
    return ForEachMediaType(from, [&into](const QRW_AUDIOMEDIATYPE& type) { return AppendIfMissing(type, into); });
}

HRESULT KeepFloatMediaTypes(const FilterCall& call, RequestPtr& scratch, MediaTypeRewriter rewrite)
{
    QRW_RETURN_IF_FAILED(EnsureRequest(scratch));
    const ScopedInterfaceHolder holder(scratch);
    QRW_RETURN_IF_FAILED(call.PassThrough());
    QRW_RETURN_IF_FAILED(scratch->Clear());
    QRW_RETURN_IF_FAILED(ForEachMediaType(call.request, [&](QRW_AUDIOMEDIATYPE type) {
        const bool keep = type.format == QRW_FORMAT_FLOAT32 && (!rewrite || rewrite(type));
        return keep ? scratch->AddEntry(&type, nullptr) : S_OK;
    }));
    QRW_RETURN_IF_FAILED(call.request.ClearEntries());
    return AppendMissingMediaTypes(*scratch, call.request);
}

} // namespace QRWApiLib
