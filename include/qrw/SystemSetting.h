// Host-wide settings, which the host pushes into the objects that the module registers with it.
#pragma once

#include "qrw/Unknown.h"

/// A u32 of QRW_CPU_ bits: the processor extensions that the module may use.
inline constexpr GUID SYSTEMSETTING_CpuFeatures = "{BC056CFC-213D-42E1-8DDC-ECA9B3CCFEB4}"_guid;
/// Two UTF-16 texts, which the module only keeps.
inline constexpr GUID SYSTEMSETTING_FirstText = "{C983C3D6-7CF0-4325-9CBC-94011901A382}"_guid;
inline constexpr GUID SYSTEMSETTING_SecondText = "{19AE14EE-AF29-4E2B-B17B-3DFF55719FE7}"_guid;

inline constexpr u32 QRW_CPU_MMX = 0x1;
inline constexpr u32 QRW_CPU_INTEGER_SSE = 0x2;
inline constexpr u32 QRW_CPU_SSE = 0x4;
inline constexpr u32 QRW_CPU_SSE2 = 0x8;
inline constexpr u32 QRW_CPU_SSE3 = 0x10;
inline constexpr u32 QRW_CPU_SSSE3 = 0x20;
inline constexpr u32 QRW_CPU_SSE41 = 0x40;
inline constexpr u32 QRW_CPU_SSE42 = 0x80;
inline constexpr u32 QRW_CPU_3DNOW = 0x10000;
inline constexpr u32 QRW_CPU_3DNOW_EXTENSIONS = 0x20000;

/// The host's list of per-class selections.
struct IQRW_SystemSettingSource : IUnknown {
    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21);
    virtual HRESULT QRW_CALL GetValue(const GUID* clsid, const GUID* id, u64* value) = 0; // 22
    QRW_PLACEHOLDER_SLOTS(23, 24);
    virtual i32 QRW_CALL GetCount() = 0;                                    // 25
    virtual HRESULT QRW_CALL GetItem(u32 index, GUID* clsid, GUID* id) = 0; // 26
};

struct IQRW_SystemSetting : IUnknown {
    static constexpr GUID kIid = "{4125DD37-8173-4BFF-BDF2-7CBCA74627CF}"_guid;

    virtual HRESULT QRW_CALL SetValue(const GUID* key, const void* data, u32 size) = 0; // 3
    /// Gathers the per-class selections anew.
    virtual HRESULT QRW_CALL Refresh(IQRW_SystemSettingSource* source) = 0; // 4
};
