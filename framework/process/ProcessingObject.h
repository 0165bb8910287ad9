// What filters and effects share: class information, and settings that are declared, read and changed in one way.
#pragma once

#include "base/Vector.h"
#include "framework/notify/Guards.h"
#include "framework/notify/Mounter.h"
#include "framework/persist/Persistent.h"
#include "framework/persist/SettingRegistry.h"
#include "framework/process/Setting.h"
#include "framework/process/SettingStatus.h"
#include "framework/registry/ClassEntry.h"
#include "framework/registry/StringIds.h"

namespace QRWApiLib {

template <class I, class Manager, class UserDataChunk>
class CQRW_ProcessingObjectT : public CQRWCPP_NotifyManagerMounterT<CQRW_PersistentT<I, UserDataChunk>, Manager> {
    using Base = CQRWCPP_NotifyManagerMounterT<CQRW_PersistentT<I, UserDataChunk>, Manager>;

public:
    HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO* info) final { return FillClassInfo(m_class, info); }

protected:
    template <class T>
    using Getter = HRESULT (QRW_CALL I::*)(T*);
    template <class T>
    using Setter = HRESULT (QRW_CALL I::*)(T);

    explicit CQRW_ProcessingObjectT(const ClassDescription& description) : m_class(description) {}

    /// Calls Declare for each setting. The order is that of the saved records.
    virtual HRESULT DeclareSettings() { return S_OK; }

    /// Brings the status of dependent settings up to date, with SetStatus: at creation and after every change.
    virtual HRESULT UpdateSettingStatus() { return S_OK; }

    /// What a filter or an effect sets up before its class declares anything.
    virtual HRESULT InitializeKind() { return S_OK; }

    HRESULT InitializeInstance(void* param) override
    {
        QRW_RETURN_IF_FAILED(Base::InitializeInstance(param));
        QRW_RETURN_IF_FAILED(InitializeKind());
        QRW_RETURN_IF_FAILED(DeclareSettings());
        return UpdateSettingStatus();
    }

    /// Binds a setting's key to its interface methods, so that access by key and loading run the same code as a call.
    /// The setting must outlive the object.
    template <class T, u32 Type>
    HRESULT Declare(const SettingT<T, Type>& setting, Getter<std::type_identity_t<T>> getter,
                    Setter<std::type_identity_t<T>> setter)
    {
        QRW_RETURN_IF_FAILED(AttachRegistry());
        if (!setting.keptBySetDefaults)
            QRW_RETURN_IF_FAILED(m_defaults.Append({&setting.id, &setting.initial, sizeof(T)}));
        const QRWCPP_SETTINGDATADESC descriptor = setting.Descriptor();
        if constexpr (Type == QRW_SETTINGTYPE_BOOLEAN)
            return m_registry.AddBooleanSettingInfo(setting.id, &descriptor, getter, setter);
        else if constexpr (Type == QRW_SETTINGTYPE_INTEGER)
            return m_registry.AddIntegerSettingInfo(setting.id, &descriptor, getter, setter);
        else
            return m_registry.AddDoubleSettingInfo(setting.id, &descriptor, getter, setter);
    }

    /// The body of every getter.
    template <class T>
    HRESULT ReadSetting(const T& field, T* value) const
    {
        if (!value)
            return E_POINTER;
        const CQRWCPP_ReadLockGuard lock(this->OwnLock());
        *value = field;
        return S_OK;
    }

    /// Whether a class brings the status of its settings up to date before it announces a change, so that a failing
    /// status update leaves the change unannounced. Most announce first, so that the change is heard even then.
    virtual bool UpdatesStatusBeforeAnnouncing() const { return false; }

    /// Whether a failing announcement fails the setter. The value stays stored either way.
    virtual bool SettersReportAnnouncement() const { return false; }

    /// The body of every setter. `onChange` is what the class adds when the value really changed; it runs with the new
    /// value stored and the write lock held, and answers a result code or nothing.
    template <class T, u32 Type, class OnChange = void (*)()>
    HRESULT ChangeSetting(
        const SettingT<T, Type>& setting, T& field, T value, OnChange onChange = [] {})
    {
        const CQRWCPP_ModifyScope scope(*this, this->OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        QRW_RETURN_IF_FAILED(setting.Admit(value));
        if (value == field)
            return S_OK;
        field = value;
        const bool statusFirst = UpdatesStatusBeforeAnnouncing();
        if (statusFirst)
            QRW_RETURN_IF_FAILED(UpdateSettingStatus());
        if (setting.change) {
            const HRESULT announced = Announce(*setting.change);
            if (SettersReportAnnouncement())
                QRW_RETURN_IF_FAILED(announced);
        }
        if constexpr (std::is_void_v<std::invoke_result_t<OnChange>>)
            onChange();
        else
            QRW_RETURN_IF_FAILED(onChange());
        return statusFirst ? S_OK : UpdateSettingStatus();
    }

    /// The body of SetDefaults: each default goes through its setter, and the listeners hear of all at once.
    HRESULT RestoreDefaults()
    {
        const CQRWCPP_ModifyScope scope(*this, this->OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        for (const Default& setting : m_defaults)
            QRW_RETURN_IF_FAILED(m_registry.SetSettingData(setting.id, setting.value, setting.size));
        return S_OK;
    }

    HRESULT SetStatus(std::initializer_list<SettingStatus> statuses)
    {
        return ApplySettingStatus(m_registry, statuses);
    }

    /// Adds change bits to those that the listeners will hear when the open modification ends.
    HRESULT Announce(u32 changeMask) { return this->NotifyManager().NotifyModify(changeMask); }

    const ClassDescription& Description() const { return m_class; }

private:
    struct Default {
        const GUID* id;
        const void* value;
        u32 size;
    };

    /// A class with no settings never gets here, and so has no setting delegate.
    HRESULT AttachRegistry()
    {
        if (std::exchange(m_registryAttached, true))
            return S_OK;
        m_registry.SetOwner(this);
        return this->AttachSettingPropertyList(&m_registry, FALSE);
    }

    const ClassDescription& m_class;
    CQRWCPP_SettingDataInfo_MemberRefT<I> m_registry;
    bool m_registryAttached = false;
    CQRWCPP_Vector<Default> m_defaults;
};

} // namespace QRWApiLib
