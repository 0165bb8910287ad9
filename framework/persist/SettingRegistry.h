// A class's settings: each GUID bound to a descriptor and to the class's own getter and setter.
#pragma once

#include "framework/persist/SettingDataInfo.h"
#include "platform/Sync.h"

#include <cstring>
#include <functional>
#include <vector>

namespace QRWApiLib {

/// `given` as it stands, or zeros when it is of another type. Without one: enabled, no range, and flags that follow
/// the accessors.
QRWCPP_SETTINGDATADESC InitSettingDescriptor(u32 type, const QRWCPP_SETTINGDATADESC* given, bool hasSetter,
                                             bool hasAux);

/// Settings are declared before the object is shared; from then on any thread may call. The accessors do their own
/// locking, and are reached whatever the descriptor says.
class CQRWCPP_SettingRegistry : public IQRWCPP_SettingDataInfo {
public:
    HRESULT GetSettingData(const GUID* id, void* buffer, u32 size, u32* needed) final;
    HRESULT SetSettingData(const GUID* id, const void* data, u32 size) final;
    HRESULT GetSettingObject(const GUID* id, IUnknown** object) final;
    HRESULT SetSettingObject(const GUID* id, IUnknown* object) final;
    HRESULT GetSettingDescriptor(const GUID* id, u8* persistent, QRWCPP_SETTINGDATADESC* descriptor) final;
    HRESULT GetSettingAuxData(const GUID* id, const void* value, u32 size, void* result) final;
    HRESULT NextKey(KeyCursor& cursor, GUID* key) final;

    /// Replaces the whole descriptor by one of the same type. Nobody is told.
    HRESULT SetSettingDescriptor(const GUID* id, const QRWCPP_SETTINGDATADESC* descriptor);

protected:
    /// `value` has room for the setting's type, and need not be aligned. Any of the three may be empty.
    struct Accessors {
        std::function<HRESULT(void* owner, void* value)> getter;
        std::function<HRESULT(void* owner, const void* value)> setter;
        std::function<HRESULT(void* owner, const void* value, void* result)> aux;
    };

    CQRWCPP_SettingRegistry();
    ~CQRWCPP_SettingRegistry();

    /// Declaring a GUID again replaces the setting and keeps its place among the keys.
    HRESULT RegisterSettingInfo(const GUID& id, u32 type, const QRWCPP_SETTINGDATADESC* descriptor,
                                Accessors&& accessors);

    void* m_owner = nullptr;

private:
    struct QRWCPP_SETTINGDATAMEMBER;

    QRWCPP_SETTINGDATAMEMBER* Find(const GUID& id);
    /// Runs `work` on the setting, inside the exception boundary, once the owner and the key have been checked.
    template <class Work>
    HRESULT WithSetting(const GUID* id, Work work);

    std::vector<QRWCPP_SETTINGDATAMEMBER> m_members; // In order of declaration; too few to be worth an index.
    CCriticalSection m_descriptorSection;            // Setters rewrite descriptors while the host reads them.
};

/// Declares settings whose accessors are methods of `Class`. One without a setter is not saved.
template <class Class>
class CQRWCPP_SettingDataInfo_MemberRefT final : public CQRWCPP_SettingRegistry {
public:
    template <class T>
    using Getter = HRESULT (QRW_CALL Class::*)(T*);
    template <class T>
    using Setter = HRESULT (QRW_CALL Class::*)(T);
    template <class T>
    using AuxAccessor = HRESULT (QRW_CALL Class::*)(T, void*);

    /// Held without a reference. Until it is set, every access answers E_ACCESSDENIED.
    void SetOwner(Class* owner) { m_owner = owner; }

    HRESULT AddBooleanSettingInfo(const GUID& id, const QRWCPP_SETTINGDATADESC* descriptor, Getter<BOOL> getter,
                                  Setter<BOOL> setter, AuxAccessor<BOOL> aux = nullptr)
    {
        return RegisterSettingInfo(id, QRW_SETTINGTYPE_BOOLEAN, descriptor, Adapt(getter, setter, aux));
    }

    HRESULT AddIntegerSettingInfo(const GUID& id, const QRWCPP_SETTINGDATADESC* descriptor, Getter<i32> getter,
                                  Setter<i32> setter, AuxAccessor<i32> aux = nullptr)
    {
        return RegisterSettingInfo(id, QRW_SETTINGTYPE_INTEGER, descriptor, Adapt(getter, setter, aux));
    }

    HRESULT AddDoubleSettingInfo(const GUID& id, const QRWCPP_SETTINGDATADESC* descriptor, Getter<double> getter,
                                 Setter<double> setter, AuxAccessor<double> aux = nullptr)
    {
        return RegisterSettingInfo(id, QRW_SETTINGTYPE_DOUBLE, descriptor, Adapt(getter, setter, aux));
    }

private:
    template <class T>
    static T ValueAt(const void* bytes)
    {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    template <class T>
    static Accessors Adapt(Getter<T> getter, Setter<T> setter, AuxAccessor<T> aux)
    {
        Accessors accessors;
        if (getter)
            accessors.getter = [getter](void* owner, void* bytes) {
                T value{};
                QRW_RETURN_IF_FAILED((static_cast<Class*>(owner)->*getter)(&value));
                std::memcpy(bytes, &value, sizeof(T));
                return S_OK;
            };
        if (setter)
            accessors.setter = [setter](void* owner, const void* bytes) {
                return (static_cast<Class*>(owner)->*setter)(ValueAt<T>(bytes));
            };
        if (aux)
            accessors.aux = [aux](void* owner, const void* bytes, void* result) {
                return (static_cast<Class*>(owner)->*aux)(ValueAt<T>(bytes), result);
            };
        return accessors;
    }
};

} // namespace QRWApiLib
