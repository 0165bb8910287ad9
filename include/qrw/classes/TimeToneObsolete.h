// "Time tone reduction (Obsolete)": keeps the settings that saved projects hold for it, and processes nothing.
#pragma once

#include "qrw/Effect.h"

inline constexpr GUID CLSID_TimeToneObsolete = "{A3A7E987-1814-49AF-B0AF-6F59EA3CCC49}"_guid;

inline constexpr GUID SETTING_TimeToneObsolete_StageCount = "{1F0BB98C-6AEE-4047-BC5F-42A31B1B5849}"_guid;
inline constexpr GUID SETTING_TimeToneObsolete_Duration = "{8D04C218-9DB3-48AD-AED9-34AB2D46FF92}"_guid;
inline constexpr GUID SETTING_TimeToneObsolete_CrossfadeLength = "{8564EB8B-63A1-4827-B6AF-4E1FE0DEC2E7}"_guid;
inline constexpr GUID SETTING_TimeToneObsolete_Frequency = "{2FF4468C-68E3-4FAA-AF19-3861CA5AA75C}"_guid;

/// Process answers E_NOTIMPL. The effect is bypassed while StageCount or Duration is 0.
struct IQRW_Effect_WaveEffect_ReduceTimeTone : IQRW_Effect_WaveEffect {
    static constexpr GUID kIid = "{3EDFA20D-CDA9-403B-B809-53DBF224D5F3}"_guid;

    /// Restores the four settings as one change.
    virtual HRESULT QRW_CALL SetDefaults() = 0; // 40
    /// The notch sections for each channel: 0 to 100, default 10.
    virtual HRESULT QRW_CALL GetStageCount(i32* count) = 0; // 41
    virtual HRESULT QRW_CALL SetStageCount(i32 count) = 0;  // 42
    /// How long the notch holds from the start of a content, in ms: 0 to 10000, default 2000.
    virtual HRESULT QRW_CALL GetDuration(i32* milliseconds) = 0; // 43
    virtual HRESULT QRW_CALL SetDuration(i32 milliseconds) = 0;  // 44
    /// The crossfade back to the untouched signal after that, in ms: 0 to 10000, default 1000.
    virtual HRESULT QRW_CALL GetCrossfadeLength(i32* milliseconds) = 0; // 45
    virtual HRESULT QRW_CALL SetCrossfadeLength(i32 milliseconds) = 0;  // 46
    /// The centre of the notch, in Hz: 1 to 8000, default 1000.
    virtual HRESULT QRW_CALL GetFrequency(i32* hertz) = 0; // 47
    virtual HRESULT QRW_CALL SetFrequency(i32 hertz) = 0;  // 48
};
