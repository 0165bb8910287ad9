#include "framework/process/Requests.h"

#include "framework/object/ModuleGlobals.h"
#include "framework/process/BufferLocks.h"
#include "framework/process/MediaRoutines.h"

#include <cstring>

namespace QRWApiLib {

bool EntryRule::Accepts(const AudioBlock& entry) const
{
    const QRW_AUDIOMEDIATYPE& type = entry.type;
    return type.format == QRW_FORMAT_FLOAT32 && ServiceAccepts(type, entry.buffer.Get()) &&
           (!sampleRate || type.sampleRate == *sampleRate) && (!channelMask || type.channelMask == *channelMask) &&
           (type.flags & flags) == flags && (!needsFrames || type.frameCount > 0);
}

HRESULT GetUpstreamSource(IQRW_Filter* filter, IQRW_Filter** out)
{
    *out = nullptr;
    return filter->GetInputObject(0, out);
}

HRESULT EnsureRequest(RequestPtr& request)
{
    return request ? S_OK : Made(GetHost()->CreateProcessRequest(request.Put()), request);
}

HRESULT CreateRequestFor(const QRW_CONTENTKEY& key, RequestPtr* out)
{
    QRW_RETURN_IF_FAILED(Made(GetHost()->CreateProcessRequest(out->Put()), *out));
    return (*out)->SetDescriptor(&key);
}

HRESULT ReadEntry(IQRW_ProcessRequest& request, i32 index, AudioBlock* entry)
{
    const QRW_AUDIOMEDIATYPE* type = nullptr;
    QRW_RETURN_IF_FAILED(Made(request.GetEntry(index, &type, entry->buffer.Put()), type));
    entry->type = *type;
    return S_OK;
}

HRESULT FindEntry(IQRW_ProcessRequest& request, const EntryRule& rule, AudioBlock* entry)
{
    for (i32 i = 0; i < request.GetEntryCount(); ++i) {
        QRW_RETURN_IF_FAILED(ReadEntry(request, i, entry));
        if (rule.Accepts(*entry))
            return S_OK;
    }
    return QRW_E_FORMAT_MISMATCH;
}

HRESULT ReadResult(IQRW_ProcessRequest& request, AudioBlock* result)
{
    const QRW_AUDIOMEDIATYPE* type = nullptr;
    QRW_RETURN_IF_FAILED(Made(request.GetResult(&type, result->buffer.Put()), type));
    result->type = *type;
    const bool readable = type->frameCount > 0 && type->format == QRW_FORMAT_FLOAT32 && result->buffer &&
                          type->frameCount <= result->buffer->GetFrameCapacity() &&
                          BufferHolds(result->buffer.Get(), *type);
    return readable || type->frameCount == 0 ? S_OK : QRW_E_FORMAT_MISMATCH;
}

HRESULT CheckAnswer(const QRW_AUDIOMEDIATYPE& asked, const QRW_AUDIOMEDIATYPE& answer)
{
    const bool fits = answer.frameCount > 0 && answer.frameCount <= asked.frameCount && answer.format == asked.format &&
                      CountChannels(answer.channelMask) == CountChannels(asked.channelMask);
    return fits || answer.frameCount == 0 ? S_OK : QRW_E_FORMAT_MISMATCH;
}

HRESULT CopySamples(const AudioBlock& answer, std::span<float> to)
{
    const CQRWCPP_MemoryBufferReadOnly lock(answer.buffer);
    QRW_RETURN_IF_FAILED(lock.Result());
    const std::span<const float> delivered = lock.Samples(answer.type);
    if (delivered.size() > to.size())
        return QRW_E_FORMAT_MISMATCH;
    std::memmove(to.data(), delivered.data(), delivered.size_bytes());
    return S_OK;
}

HRESULT ForwardEntry(IQRW_ProcessRequest& origin, const AudioBlock& entry, IQRW_ProcessRequest& into)
{
    QRW_AUDIOMEDIATYPE* stored = nullptr;
    QRW_RETURN_IF_FAILED(Made(into.AddEntryEx(&entry.type, entry.buffer.Get(), &stored), stored));
    return ApplyFromSources(&origin, entry.buffer.Get(), &stored->range, &QRW_RANGE_ALL);
}

HRESULT PullInPlace(const FilterCall& call, RequestPtr& pullRequest, const EntryRule& rule, AudioBlock* block)
{
    QRW_RETURN_IF_FAILED(EnsureRequest(pullRequest));
    const ScopedInterfaceHolder holder(pullRequest);
    QRW_RETURN_IF_FAILED(pullRequest->InitializeFrom(&call.request, 0));
    for (i32 i = 0; i < call.request.GetEntryCount(); ++i) {
        AudioBlock entry;
        QRW_RETURN_IF_FAILED(ReadEntry(call.request, i, &entry));
        if (rule.Accepts(entry))
            QRW_RETURN_IF_FAILED(ForwardEntry(call.request, entry, *pullRequest));
    }
    if (pullRequest->GetEntryCount() == 0)
        return QRW_E_FORMAT_MISMATCH;

    QRW_RETURN_IF_FAILED(call.source.Process(pullRequest.Get(), call.kind));
    QRW_RETURN_IF_FAILED(ReadResult(*pullRequest, block));
    return call.request.SetResult(&block->type, block->buffer.Get());
}

} // namespace QRWApiLib
