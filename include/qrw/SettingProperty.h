// The setting-property list that the additive blend effect carries inside itself.
#pragma once

#include "qrw/Notify.h"

struct IQRW_SettingProperty : IQRW_SynchronizedObject {
    /// Always 0.
    virtual u32 QRW_CALL GetStatus() = 0; // 14
    /// Into room for QRW_NAME_CAPACITY characters.
    virtual HRESULT QRW_CALL GetName(QRW_CHAR* name) = 0; // 15
    /// As IQRW_StringBuffer::GetString.
    virtual HRESULT QRW_CALL GetText(QRW_CHAR* buffer, i32 capacity, i32* length) = 0; // 16
    /// Slots 17 and 20 to 22 answer E_NOTIMPL.
    virtual HRESULT QRW_CALL Slot17(void*, void*) = 0;     // 17
    virtual HRESULT QRW_CALL GetEnabled(BOOL* out) = 0;    // 18
    virtual HRESULT QRW_CALL GetReadOnly(BOOL* out) = 0;   // 19
    virtual HRESULT QRW_CALL Slot20(void*) = 0;            // 20
    virtual HRESULT QRW_CALL Slot21(void*, void*) = 0;     // 21
    virtual HRESULT QRW_CALL InvokeAction(BOOL query) = 0; // 22
    /// As in IQRW_Filter.
    virtual HRESULT QRW_CALL AddNotify(IQRW_SettingPropertyNotify* listener) = 0;    // 23
    virtual HRESULT QRW_CALL RemoveNotify(IQRW_SettingPropertyNotify* listener) = 0; // 24
    virtual HRESULT QRW_CALL BeginSettingModify() = 0;                               // 25
    virtual HRESULT QRW_CALL EndSettingModify() = 0;                                 // 26
};

struct IQRW_SettingProperty_Setting_PropertyList : IQRW_SettingProperty {
    static constexpr GUID kIid = "{6C9B7625-B5AE-4D3F-B693-762394A8F424}"_guid;
    static constexpr GUID kSecondIid = "{0BC8C2D6-64B4-4CF4-9E32-5D1C7FB1EFD1}"_guid;

    virtual i32 QRW_CALL GetValue() = 0; // 27
    /// Announces change mask 0, also for the same value. The value is not saved.
    virtual HRESULT QRW_CALL SetValue(i32 value) = 0; // 28
    /// The module's one list has no entries.
    virtual i32 QRW_CALL GetCount() = 0;                                         // 29
    virtual HRESULT QRW_CALL GetItem(i32 index, IQRW_SettingProperty** out) = 0; // 30
    /// Slots 31 and 33 answer E_NOTIMPL.
    virtual HRESULT QRW_CALL Slot31(void*, void*) = 0; // 31
    /// E_UNEXPECTED: moving is not permitted.
    virtual HRESULT QRW_CALL MoveItem(i32 index, IQRW_SettingProperty_Setting_PropertyList* list, i32 listIndex,
                                      BOOL query) = 0; // 32
    virtual HRESULT QRW_CALL Slot33(void*, void*) = 0; // 33
};
