#pragma once

#include "framework/object/SynchronizedObject.h"
#include "framework/persist/SettingDataInfo.h"

namespace QRWApiLib {

/// The level that answers IQRW_Interface. It has no settings and takes no lock: every call goes to the delegate, and
/// without one no key is known.
template <class I>
class CQRW_InterfaceT : public CQRW_SynchronizedObjectT<I> {
    using Base = CQRW_SynchronizedObjectT<I>;

public:
    HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot15(u32, u32) final { return S_OK; }

    HRESULT QRW_CALL GetSettingData(const GUID* key, void* buffer, u32 size, u32* needed) final
    {
        return m_settingDelegate ? m_settingDelegate->GetSettingData(key, buffer, size, needed) : E_INVALIDARG;
    }

    HRESULT QRW_CALL SetSettingData(const GUID* key, const void* data, u32 size) final
    {
        return m_settingDelegate ? m_settingDelegate->SetSettingData(key, data, size) : E_INVALIDARG;
    }

    HRESULT QRW_CALL GetSettingObject(const GUID* key, IUnknown** object) final
    {
        return m_settingDelegate ? m_settingDelegate->GetSettingObject(key, object) : E_INVALIDARG;
    }

    HRESULT QRW_CALL SetSettingObject(const GUID* key, IUnknown* object) final
    {
        return m_settingDelegate ? m_settingDelegate->SetSettingObject(key, object) : E_INVALIDARG;
    }

    HRESULT QRW_CALL GetSettingDescriptor(const GUID* key, QRWCPP_SETTINGDATADESC* descriptor) final
    {
        if (!descriptor)
            return E_POINTER;
        return m_settingDelegate ? m_settingDelegate->GetSettingDescriptor(key, nullptr, descriptor) : E_INVALIDARG;
    }

    HRESULT QRW_CALL GetSettingAuxData(const GUID* key, const void* value, u32 size, void* result) final
    {
        return m_settingDelegate ? m_settingDelegate->GetSettingAuxData(key, value, size, result) : E_INVALIDARG;
    }

protected:
    bool Implements(const GUID& iid) const override { return iid == IQRW_Interface::kIid || Base::Implements(iid); }

    void SetSettingDelegate(IQRWCPP_SettingDataInfo& settings) { m_settingDelegate = &settings; }

private:
    IQRWCPP_SettingDataInfo* m_settingDelegate = nullptr;
};

} // namespace QRWApiLib
