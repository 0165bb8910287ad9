// Class information and GUID-keyed settings: what every object from the class package offers.
#pragma once

#include "qrw/ClassPackage.h"
#include "qrw/SynchronizedObject.h"

inline constexpr u32 QRW_SETTINGTYPE_OBJECT = 2;  ///< No bytes: an interface pointer.
inline constexpr u32 QRW_SETTINGTYPE_INTEGER = 3; ///< An i32.
inline constexpr u32 QRW_SETTINGTYPE_BOOLEAN = 6; ///< A BOOL.
inline constexpr u32 QRW_SETTINGTYPE_DOUBLE = 7;  ///< A double.

#pragma pack(push, 4)

/// The setting's type says which member counts.
union QRWCPP_SETTINGBOUND {
    i64 integer;
    double real;
};

/// Advice for the host's user interface. A write reaches the setter whatever this says.
struct QRWCPP_SETTINGDATADESC {
    u32 type;
    BOOL enabled;  ///< The setting takes effect, given the other settings.
    BOOL readOnly; ///< Another setting determines it.
    BOOL hasAuxData;
    BOOL hasRange;
    QRWCPP_SETTINGBOUND minimum;
    QRWCPP_SETTINGBOUND maximum;
    QRWCPP_SETTINGBOUND step;
};

#pragma pack(pop)

static_assert(sizeof(QRWCPP_SETTINGDATADESC) == 44 && offsetof(QRWCPP_SETTINGDATADESC, enabled) == 4 &&
              offsetof(QRWCPP_SETTINGDATADESC, readOnly) == 8 && offsetof(QRWCPP_SETTINGDATADESC, hasAuxData) == 12 &&
              offsetof(QRWCPP_SETTINGDATADESC, hasRange) == 16 && offsetof(QRWCPP_SETTINGDATADESC, minimum) == 20 &&
              offsetof(QRWCPP_SETTINGDATADESC, maximum) == 28 && offsetof(QRWCPP_SETTINGDATADESC, step) == 36);

/// An unknown key answers E_INVALIDARG; an access that the setting does not offer, E_ACCESSDENIED.
struct IQRW_Interface : IQRW_SynchronizedObject {
    static constexpr GUID kIid = "{253D8C97-C578-4AE4-8FFD-9F7D71C9BFC0}"_guid;

    /// The record that the class package lists for this class.
    virtual HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO* info) = 0; // 14
    /// Accepted and ignored.
    virtual HRESULT QRW_CALL Slot15(u32, u32) = 0; // 15
    /// With too little room, only tells the size needed.
    virtual HRESULT QRW_CALL GetSettingData(const GUID* key, void* buffer, u32 size, u32* needed) = 0; // 16
    /// The same as the class's own setter.
    virtual HRESULT QRW_CALL SetSettingData(const GUID* key, const void* data, u32 size) = 0;               // 17
    virtual HRESULT QRW_CALL GetSettingObject(const GUID* key, IUnknown** object) = 0;                      // 18
    virtual HRESULT QRW_CALL SetSettingObject(const GUID* key, IUnknown* object) = 0;                       // 19
    virtual HRESULT QRW_CALL GetSettingDescriptor(const GUID* key, QRWCPP_SETTINGDATADESC* descriptor) = 0; // 20
    /// Further information on one value of a setting.
    virtual HRESULT QRW_CALL GetSettingAuxData(const GUID* key, const void* value, u32 size, void* result) = 0; // 21
};
