#pragma once

#include "framework/notify/Mounter.h"
#include "framework/object/ObjectOuterUnknown.h"
#include "framework/object/String.h"
#include "qrw/SettingProperty.h"

#include <atomic>
#include <map>

namespace QRWApiLib {

/// The status of an owner's properties, by GUID. The owner hands it to its list, which has no entries to put in it.
struct CQRWCPP_SettingPropertyStatusMap {
    struct Status {
        BOOL enabled;
        BOOL readOnly;
    };

    CCriticalSection section;
    std::map<GUID, Status> statuses;
};

/// A selection list with a name, a text and a value, but no entries and no operations. It is made as a part of its
/// owner, through CQRW_ObjectOuterUnknown, and has a lock and listeners of its own.
class CQRW_SettingProperty2_PropertyList
    : public CQRWCPP_NotifyManagerMounterT<CQRW_SynchronizedObjectT<IQRW_SettingProperty_Setting_PropertyList>,
                                           CQRWCPP_NotifyManager_SettingPropertyT> {
public:
    /// The IIDs that the owner passes on to the list.
    static bool IsListIid(const GUID& iid) { return iid == kIid || iid == kSecondIid; }

    /// A name that is too long is cut.
    HRESULT SetNameAndText(const QRW_CHAR* name, const QRW_CHAR* text);

    u32 QRW_CALL GetStatus() final { return 0; }
    HRESULT QRW_CALL GetName(QRW_CHAR* name) final;
    HRESULT QRW_CALL GetText(QRW_CHAR* buffer, i32 capacity, i32* length) final;
    HRESULT QRW_CALL GetEnabled(BOOL* out) final;
    HRESULT QRW_CALL GetReadOnly(BOOL* out) final;
    HRESULT QRW_CALL InvokeAction(BOOL query) final;

    i32 QRW_CALL GetValue() final { return m_value; }
    HRESULT QRW_CALL SetValue(i32 value) final;
    i32 QRW_CALL GetCount() final { return 0; }
    HRESULT QRW_CALL GetItem(i32, IQRW_SettingProperty**) final { return E_INVALIDARG; }
    HRESULT QRW_CALL MoveItem(i32, IQRW_SettingProperty_Setting_PropertyList*, i32, BOOL) final;

    HRESULT QRW_CALL Slot17(void*, void*) final { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot20(void*) final { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot21(void*, void*) final { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot31(void*, void*) final { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot33(void*, void*) final { return E_NOTIMPL; }

protected:
    bool Implements(const GUID& iid) const final;

private:
    /// An edit is a modification, which the host and the listeners take part in, even when it is turned down.
    HRESULT RefuseEdit(HRESULT answer);

    QRW_CHAR m_name[QRW_NAME_CAPACITY] = {};
    CQRWCPP_String m_text;
    std::atomic<i32> m_value = 1; // Read without the lock.
};

} // namespace QRWApiLib
