#pragma once

#include "framework/process/AnalysisPass.h"
#include "framework/process/Filter.h"

namespace QRWApiLib {

/// The item of a filter that measures a whole content in one negotiated format.
struct CQRWCPP_AnalyzedContentData : CQRWCPP_SampleContentDataItem {
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    void Invalidate() override
    {
        format.reset();
        analysed = false;
    }

    NegotiatedFormat format;
    bool analysed = false;
};

/// A filter that reads a whole content before it processes any of it. `Item` derives from CQRWCPP_AnalyzedContentData.
template <class I, class Item>
class CQRW_AnalyzingFilterT : public CQRW_ContentFilterT<I, Item> {
public:
    HRESULT QRW_CALL GetProgressSink(IQRW_ProgressSink** out) final
    {
        if (!out)
            return E_POINTER;
        const CQRWCPP_ReadLockGuard lock(this->OwnLock());
        *out = m_progressSink.Share();
        return S_OK;
    }

    HRESULT QRW_CALL SetProgressSink(IQRW_ProgressSink* sink) final
    {
        const CQRWCPP_WriteLockGuard lock(this->OwnLock());
        QRW_RETURN_IF_FAILED(lock.Result());
        if (sink != m_progressSink.Get())
            m_progressSink = sink;
        return S_OK;
    }

protected:
    using CQRW_ContentFilterT<I, Item>::CQRW_ContentFilterT;

    HRESULT NegotiateMediaTypes(const FilterCall& call, Item& item) override
    {
        return NegotiateFloatMediaType(call.source, call.request, call.kind, item.format);
    }

    /// Reads the item's content in the type `format`. The caller holds the read or the write lock.
    HRESULT RunAnalysis(const AnalysisPlan& plan, IQRW_Filter& source, const Item& item,
                        const QRW_AUDIOMEDIATYPE& format, const AnalysisKernel& kernel,
                        const RequestPtr& negotiated = {})
    {
        return CQRWCPP_AnalysisPass(plan, this->Filter(), m_progressSink.Get(), negotiated)
            .Run(source, item.Key(), format, kernel);
    }

    /// The frame of an analysis that the host asks for: work(source, item) runs in one modification, under the write
    /// lock, with a run open on the source.
    template <class Work>
    HRESULT AnalyzeForHost(const QRW_CONTENTKEY* key, Work work)
    {
        const CQRWCPP_ModifyScope scope(*this, this->OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        CQRWCPP_InterfacePtr<IQRW_Filter> source;
        QRW_RETURN_IF_FAILED(GetUpstreamSource(this, source.Put()));
        if (!source)
            return QRW_E_NO_SOURCE;
        if (!key)
            return E_POINTER;
        const CQRWCPP_ProcessManagerT<IQRW_Filter> run(source.Get());
        QRW_RETURN_IF_FAILED(run.Result());
        Item* item = this->Contents().FindOrCreate(key);
        if (!item)
            return E_OUTOFMEMORY;
        return CatchExceptions([&] { return work(*source, *item); });
    }

private:
    CQRWCPP_InterfacePtr<IQRW_ProgressSink> m_progressSink;
};

} // namespace QRWApiLib
