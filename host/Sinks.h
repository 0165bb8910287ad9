// Listeners that hear everything and do nothing, to derive from.
#pragma once

#include "host/HostObject.h"
#include "qrw/Effect.h"
#include "qrw/Filter.h"

namespace StandIn {

template <class I, class Sender>
class ChangeSink : public HostObject<I> {
public:
    using HostObject<I>::HostObject;

    HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
    {
        *out = nullptr;
        return this->m_ledger.Admit("GetSynchronizedObject");
    }

    HRESULT QRW_CALL OnDetach(Sender* sender) override { return sender->RemoveNotify(this); }
    HRESULT QRW_CALL OnModify(Sender*, u32) override { return this->m_ledger.Admit("OnModify"); }

protected:
    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_Notify::kIid || HostObject<I>::Implements(iid);
    }
};

using EffectSink = ChangeSink<IQRW_EffectNotify, IQRW_Effect>;

class FilterSink : public ChangeSink<IQRW_FilterNotify, IQRW_Filter> {
public:
    using ChangeSink::ChangeSink;

    HRESULT QRW_CALL OnStatus(IQRW_Filter*, const QRW_CHAR*, u32, u32, BOOL*) override
    {
        return m_ledger.Admit("OnStatus");
    }
};

class ProgressSink : public HostObject<IQRW_ProgressSink> {
public:
    using HostObject::HostObject;

    HRESULT QRW_CALL ReportProgress(u32, u32, double, u32, BOOL*) override { return m_ledger.Admit("ReportProgress"); }
};

} // namespace StandIn
