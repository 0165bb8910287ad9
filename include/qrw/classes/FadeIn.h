// "Audio fade-in": raises the start of every content from silence to full level.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_FadeIn = "{50493563-E0CB-45A8-9F24-FEEC93BA7AC8}"_guid;

inline constexpr GUID SETTING_FadeIn_Enabled = "{69584E56-B60A-4A69-9177-1A470A2FF732}"_guid;
inline constexpr GUID SETTING_FadeIn_FadeLength = "{6DDE3B1B-AE77-41F0-9EBA-EAF75A32A7FA}"_guid;
inline constexpr GUID SETTING_FadeIn_CurveExponent = "{1E848C52-796C-4D0E-AB0A-08AEE77C77BD}"_guid;

struct IQRW_Filter_Effect_AudioFadeIn : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{DA469467-5017-4564-B19B-5E6A6C6E2FDA}"_guid;

    /// The length of the fade, in ms: 0 to 60000, default 0, which is no fade.
    virtual HRESULT QRW_CALL GetFadeLength(i32* milliseconds) = 0; // 44
    virtual HRESULT QRW_CALL SetFadeLength(i32 milliseconds) = 0;  // 45
    /// The gain is the share of the fade gone by, to this power: 0 to 10, default 1. Both 0 and 1 are linear.
    virtual HRESULT QRW_CALL GetCurveExponent(double* exponent) = 0; // 46
    virtual HRESULT QRW_CALL SetCurveExponent(double exponent) = 0;  // 47
};
