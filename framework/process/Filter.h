// The levels that a filter class derives from: CQRW_FilterT, or CQRW_ContentFilterT when it keeps anything per content.
#pragma once

#include "framework/process/BufferLocks.h"
#include "framework/process/ContentData.h"
#include "framework/process/FilterBase.h"
#include "framework/process/Negotiation.h"
#include "framework/process/ProcessingObject.h"
#include "framework/registry/StringTable.h"

namespace QRWApiLib {

/// A class supplies DeclareSettings and ProcessRequest, and IsNeutral when some settings leave it nothing to do.
template <class I>
class CQRW_FilterT
    : public CQRW_ProcessingObjectT<I, CQRWCPP_NotifyManager_FilterT, CQRWCPP_UserDataChunk_DelphiCompatible>,
      protected IQRWCPP_FilterClass {
    using Base = CQRW_ProcessingObjectT<I, CQRWCPP_NotifyManager_FilterT, CQRWCPP_UserDataChunk_DelphiCompatible>;

public:
    // The filter methods from here to Process forward to m_filter, which reaches back into this
    // object through the references it got in the constructor.
    HRESULT QRW_CALL GetName(QRW_CHAR* name) final { return m_filter.GetName(name); }
    HRESULT QRW_CALL SetName(const QRW_CHAR* name) final { return m_filter.SetName(name); }
    HRESULT QRW_CALL GetInputObject(u32 index, IQRW_Filter** out) final { return m_filter.GetInputObject(index, out); }
    HRESULT QRW_CALL SetInputObject(u32 index, IQRW_Filter* input) final
    {
        return m_filter.SetInputObject(index, input);
    }
    HRESULT QRW_CALL ClearInputObjects() final { return m_filter.ClearInputObjects(); }
    HRESULT QRW_CALL BeginProcess() final { return m_filter.BeginProcess(); }
    HRESULT QRW_CALL EndProcess() final { return m_filter.EndProcess(); }
    HRESULT QRW_CALL Process(IQRW_ProcessRequest* request, u32 kind) final { return m_filter.Process(request, kind); }

    HRESULT QRW_CALL GetEnabled(BOOL* value) final { return this->ReadSetting(m_enabled, value); }
    // The change goes in under the class's own key, m_ownEnabled, while m_enabled holds the value
    // for both keys.
    HRESULT QRW_CALL SetEnabled(BOOL value) final { return this->ChangeSetting(m_ownEnabled, m_enabled, value); }
    HRESULT QRW_CALL SetDefaults() final { return this->RestoreDefaults(); }

    HRESULT Finalize() override
    {
        // m_filter refers to the lock and the notify members of the base, so it is finalized while
        // they are still in working order.
        m_filter.Finalize();
        return Base::Finalize();
    }

    void Destroy() final
    {
        // m_filter decides when the callback runs. The callback names Base::Destroy explicitly,
        // because a virtual call would come straight back here.
        m_filter.Delete({this, [](void* self) { static_cast<CQRW_FilterT*>(self)->Base::Destroy(); }});
    }

protected:
    /// `enabledId` is the class's own key for the enable flag.
    CQRW_FilterT(const ClassDescription& description, const GUID& enabledId)
        : Base(description), m_filter(*this, *this, this->OwnLock(), this->NotifyModel(), this->NotifyManager()),
          m_ownEnabled(EnableFlag(enabledId))
    {
    }

    // Return true when the current settings leave the samples as they are; IsActive then reports
    // the filter as inactive although it is enabled.
    virtual bool IsNeutral() const { return false; }

    HRESULT OnInputModify(u32 changeMask) override { return this->Announce(changeMask); }

    bool Implements(const GUID& iid) const override { return iid == IQRW_Filter::kIid || Base::Implements(iid); }

    bool IsEnabled() const { return m_enabled != FALSE; }
    CQRW_FilterBase& Filter() { return m_filter; }

private:
    // Both enable keys share this description and differ only in their id. SetDefaults leaves the
    // flag as the user set it.
    static constexpr BooleanSetting EnableFlag(const GUID& id)
    {
        return {.id = id, .initial = TRUE, .change = kStructureChanged, .keptBySetDefaults = true};
    }

    HRESULT InitializeKind() final
    {
        static constexpr BooleanSetting kSharedEnabled = EnableFlag(SETTING_Filter_Enabled);
        // The name is entered without data; GetRecordData and SetRecordData serve its contents
        // from m_filter.
        QRW_RETURN_IF_FAILED(this->SetGuidEntry(RECORD_FilterName, nullptr, 0));
        QRW_RETURN_IF_FAILED(m_filter.Initialize(GetResourceStringTable().GetString(this->Description().nameId)));
        // Both keys are declared with the same getter and setter, so a value written under either
        // one lands in m_enabled.
        QRW_RETURN_IF_FAILED(this->Declare(m_ownEnabled, &I::GetEnabled, &I::SetEnabled));
        return this->Declare(kSharedEnabled, &I::GetEnabled, &I::SetEnabled);
    }

    HRESULT GetRecordData(const GUID& key, void* buffer, u32 size, u32* needed) final
    {
        return key == RECORD_FilterName ? m_filter.GetNameRecord(buffer, size, needed) : E_INVALIDARG;
    }

    HRESULT SetRecordData(const GUID& key, const void* data, u32 size) final
    {
        if (key != RECORD_FilterName)
            return E_INVALIDARG;
        m_filter.SetNameRecord(data, size);
        return S_OK;
    }

    HRESULT ClearStatus() final { return m_filter.ClearStatus(); }
    bool IsActive() const final { return IsEnabled() && !IsNeutral(); }

    CQRW_FilterBase m_filter;
    // A member and not a static, because its id is a constructor argument.
    const BooleanSetting m_ownEnabled;
    BOOL m_enabled = TRUE;
};

/// A class supplies NegotiateMediaTypes and RenderBlock, which run with the content's item found and locked.
template <class I, class Item>
class CQRW_ContentFilterT : public CQRW_FilterT<I> {
protected:
    using CQRW_FilterT<I>::CQRW_FilterT;

    /// Runs before the handler of any kind of request.
    virtual HRESULT PrepareContent(const FilterCall&, Item&) { return S_OK; }
    virtual HRESULT NegotiateMediaTypes(const FilterCall& call, Item& item) = 0;
    virtual HRESULT RenderBlock(const FilterCall& call, Item& item) = 0;

    // Destroys the items, so an item pointer taken from Contents() must not be kept beyond this
    // call.
    HRESULT ReleaseProcessResources() override
    {
        m_contents.Clear();
        return S_OK;
    }

    CQRWCPP_SampleContentDataListT<Item>& Contents() { return m_contents; }

private:
    HRESULT ProcessRequest(const FilterCall& call) final
    {
        Item* item = m_contents.FindOrCreate(&call.key);
        if (!item)
            return E_OUTOFMEMORY;
        // Held until the handler returns, so requests for the same content take turns with its
        // item.
        const CCriticalSectionLock lock(item->OwnLock());
        // Must come after the lock and before PrepareContent, or the handlers would work with
        // state that InvalidateLater has marked for dropping.
        item->CatchUp();
        QRW_RETURN_IF_FAILED(PrepareContent(call, *item));
        return call.Dispatch([&] { return RenderBlock(call, *item); },
                             [&] { return NegotiateMediaTypes(call, *item); });
    }

    HRESULT OnInputModify(u32 changeMask) final
    {
        // A change without any of these bits leaves the items alone and is just passed on.
        if (changeMask & kStructureChanged) {
            // What was learnt from the input's samples no longer holds, so listeners are told of a
            // content change as well.
            changeMask |= QRW_CHANGE_CONTENT;
            const bool reset = changeMask & QRW_CHANGE_STRUCTURE;
            // The guard's scope closes before Announce, so the listeners are not called under the
            // write lock taken here.
            const CQRWCPP_WriteLockGuard lock(this->OwnLock());
            if (lock.Result() == QRWCPP_E_LOCK_HELD_FOR_READING) {
                // The input announced it while serving one of our requests, which may be using any item.
                m_contents.InvalidateLater(reset);
            } else {
                // Any other lock failure returns before an item is touched and before the change
                // is announced.
                QRW_RETURN_IF_FAILED(lock.Result());
                m_contents.InvalidateAll();
                // The same order as in CatchUp, so an item ends up alike on both paths.
                if (reset)
                    m_contents.ResetAll();
            }
        }
        return this->Announce(changeMask);
    }

    CQRWCPP_SampleContentDataListT<Item> m_contents;
};

} // namespace QRWApiLib
