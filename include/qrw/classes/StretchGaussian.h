// "Gauss-window time streching": changes the speed but not the pitch, by laying out overlapping grains anew.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_StretchGaussian = "{31D100CB-7165-48EC-937E-D4A8C1A84FB2}"_guid;

inline constexpr GUID SETTING_StretchGaussian_Enabled = "{40924603-B9CE-4AA1-AFBC-8F2BA4839807}"_guid;
inline constexpr GUID SETTING_StretchGaussian_Preset = "{CA898245-D5A7-4248-9152-BD2C354F1FBE}"_guid;
inline constexpr GUID SETTING_StretchGaussian_Ratio = "{D2A7A067-62B6-4FC4-8C10-2885DF9DE2E1}"_guid;
inline constexpr GUID SETTING_StretchGaussian_WindowLength = "{F9F9D0D6-F6A6-43BB-91CE-05B3DAD17F2E}"_guid;
inline constexpr GUID SETTING_StretchGaussian_HopLength = "{A2B476E4-10B1-43C7-BDC6-824D92BCDF59}"_guid;
inline constexpr GUID SETTING_StretchGaussian_Gain = "{26A3AB13-C8AC-4C91-9BFA-945C25A02912}"_guid;
/// A double that can only be written, and has no slot: it sets Ratio to its reciprocal.
inline constexpr GUID SETTING_StretchGaussian_InverseRatio = "{AC2DC09C-0278-45A1-BAAC-9C326ECCC732}"_guid;

inline constexpr i32 QRW_STRETCHGAUSSIAN_PRESET_LONG = 0;   ///< A window of 600 ms and a hop of 200 ms.
inline constexpr i32 QRW_STRETCHGAUSSIAN_PRESET_DENSE = 1;  ///< 600 ms and 150 ms.
inline constexpr i32 QRW_STRETCHGAUSSIAN_PRESET_SHORT = 2;  ///< 150 ms and 50 ms.
inline constexpr i32 QRW_STRETCHGAUSSIAN_PRESET_CUSTOM = 3; ///< Window and hop are set freely.

struct IQRW_Filter_Effect_AudioTimeStretchGaussian : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{25F6C116-493C-40F3-B0A1-3966847B2BAC}"_guid;

    /// A QRW_STRETCHGAUSSIAN_PRESET_, default long; a change sets window and hop. Any other value is E_INVALIDARG.
    virtual HRESULT QRW_CALL GetPreset(i32* preset) = 0; // 44
    virtual HRESULT QRW_CALL SetPreset(i32 preset) = 0;  // 45
    /// Source frames for each output frame, so 2 is twice as fast: 0.5 to 2, default 1. SetDefaults leaves it alone.
    virtual HRESULT QRW_CALL GetRatio(double* ratio) = 0; // 46
    virtual HRESULT QRW_CALL SetRatio(double ratio) = 0;  // 47
    /// The length of a grain, in ms: 50 to 2000, default 600.
    virtual HRESULT QRW_CALL GetWindowLength(i32* milliseconds) = 0; // 48
    virtual HRESULT QRW_CALL SetWindowLength(i32 milliseconds) = 0;  // 49
    /// From one grain to the next, in ms: 10 to 1000 and at most one and a half windows, default 200.
    virtual HRESULT QRW_CALL GetHopLength(i32* milliseconds) = 0; // 50
    virtual HRESULT QRW_CALL SetHopLength(i32 milliseconds) = 0;  // 51
    /// The linear gain of the stretched output: 0 to 3, default 1.5.
    virtual HRESULT QRW_CALL GetGain(double* factor) = 0; // 52
    virtual HRESULT QRW_CALL SetGain(double factor) = 0;  // 53
};
