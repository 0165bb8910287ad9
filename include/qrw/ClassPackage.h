// The catalogue through which a host lists and creates the module's classes.
#pragma once

#include "qrw/Unknown.h"

struct QRWCPP_CLASSTYPEINFO {
    GUID category;
    GUID kind;

    friend constexpr bool operator==(const QRWCPP_CLASSTYPEINFO&, const QRWCPP_CLASSTYPEINFO&) = default;
};

inline constexpr GUID CATEGORY_Filter = "{9725CCBD-8D4B-49B5-BEF9-65C5580BFBA3}"_guid;
inline constexpr GUID CATEGORY_Effect = "{D85BD498-8874-4F0D-9218-A26E2D3FA39A}"_guid;

inline constexpr QRWCPP_CLASSTYPEINFO CLASSTYPE_AudioFilter{CATEGORY_Filter,
                                                            "{3F8406EE-7F94-45AB-A54A-0DE04EF79A1E}"_guid};
inline constexpr QRWCPP_CLASSTYPEINFO CLASSTYPE_WaveBlendEffect{CATEGORY_Effect,
                                                                "{02257041-5DA3-48B5-B87B-5DEB09B5D70E}"_guid};
inline constexpr QRWCPP_CLASSTYPEINFO CLASSTYPE_WaveEffect{CATEGORY_Effect,
                                                           "{89DAC3B8-B42F-42F7-ADB8-71B2252EC9BB}"_guid};

/// Asks for a record of the class's own in the module's system setting.
inline constexpr u32 QRW_CLASSFLAG_SYSTEMSETTING = 0x1;

struct QRWCPP_CLASSINFO {
    u32 size; ///< The caller presets the room that it has.
    GUID clsid;
    QRWCPP_CLASSTYPEINFO type;
    GUID furtherGuid; ///< GUID_NULL for most classes; its meaning is the host's.
    u32 hostWord;     ///< Always 0x7FFFFFFF; its meaning is the host's.
    u32 flags;
    QRW_CHAR name[QRW_NAME_CAPACITY];
    QRW_CHAR notice[QRW_NAME_CAPACITY];
};

static_assert(sizeof(QRWCPP_CLASSINFO) == 1100 && offsetof(QRWCPP_CLASSINFO, clsid) == 4 &&
              offsetof(QRWCPP_CLASSINFO, type) == 20 && offsetof(QRWCPP_CLASSINFO, furtherGuid) == 52 &&
              offsetof(QRWCPP_CLASSINFO, hostWord) == 68 && offsetof(QRWCPP_CLASSINFO, flags) == 72 &&
              offsetof(QRWCPP_CLASSINFO, name) == 76 && offsetof(QRWCPP_CLASSINFO, notice) == 588);

struct QRWCPP_PACKAGEINFO {
    u32 callerWord; ///< Neither read nor written.
    QRW_CHAR name[QRW_NAME_CAPACITY];
    QRW_CHAR notice[QRW_NAME_CAPACITY];
};

static_assert(sizeof(QRWCPP_PACKAGEINFO) == 1028 && offsetof(QRWCPP_PACKAGEINFO, name) == 4 &&
              offsetof(QRWCPP_PACKAGEINFO, notice) == 516);

/// An index outside its list answers E_INVALIDARG.
struct IQRW_ClassPackage : IUnknown {
    static constexpr GUID kIid = "{37E35F59-9B42-4572-BBA0-644EDB91960D}"_guid;

    virtual HRESULT QRW_CALL GetPackageInfo(QRWCPP_PACKAGEINFO* info) = 0;        // 3
    virtual u32 QRW_CALL GetClassCount() = 0;                                     // 4
    virtual HRESULT QRW_CALL GetClassInfo(i32 index, QRWCPP_CLASSINFO* info) = 0; // 5
    /// A new object as its IQRW_Interface, or QRW_E_UNKNOWN_CLASS.
    virtual HRESULT QRW_CALL CreateInstance(const GUID* clsid, void** out) = 0; // 6

    /// Five lists of what the package requires of its host.
    virtual u32 QRW_CALL GetRequiredGuidCount() = 0;                                                       // 7
    virtual HRESULT QRW_CALL GetRequiredGuid(i32 index, GUID* out) = 0;                                    // 8
    virtual u32 QRW_CALL GetRequireInfoCount1() = 0;                                                       // 9
    virtual HRESULT QRW_CALL GetRequireInfo1(i32 index, GUID* id, u32* version) = 0;                       // 10
    virtual u32 QRW_CALL GetRequireInfoCount2() = 0;                                                       // 11
    virtual HRESULT QRW_CALL GetRequireInfo2(i32 index, GUID* id, u32* version) = 0;                       // 12
    virtual u32 QRW_CALL GetClassTypeRequireCount() = 0;                                                   // 13
    virtual HRESULT QRW_CALL GetClassTypeRequire(i32 index, GUID* category, GUID* kind, u32* version) = 0; // 14
    virtual u32 QRW_CALL GetRequireInfoCount3() = 0;                                                       // 15
    virtual HRESULT QRW_CALL GetRequireInfo3(i32 index, GUID* id, u32* version) = 0;                       // 16
};
