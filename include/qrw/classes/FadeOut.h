// "Audio fade-out": lowers the end of every content from full level to silence.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_FadeOut = "{5DE2133A-C663-4272-8EE7-6A5AFB157162}"_guid;

inline constexpr GUID SETTING_FadeOut_Enabled = "{237D18EB-9B47-444A-92AC-354B4C4BCC04}"_guid;
inline constexpr GUID SETTING_FadeOut_FadeLength = "{F58B2538-C7DE-48F7-8C11-42AB6BE9ECAA}"_guid;
inline constexpr GUID SETTING_FadeOut_CurveExponent = "{B3C8061C-E231-4621-B526-4744AABE9DAD}"_guid;

struct IQRW_Filter_Effect_AudioFadeOut : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{D4EF83B6-295F-4C3D-9A14-C652D22356DE}"_guid;

    /// The length of the fade, in ms: 0 to 60000, default 0, which is no fade.
    virtual HRESULT QRW_CALL GetFadeLength(i32* milliseconds) = 0; // 44
    virtual HRESULT QRW_CALL SetFadeLength(i32 milliseconds) = 0;  // 45
    /// The gain is the share of the fade still to come, to this power: 0 to 10, default 1. Both 0 and 1 are linear.
    virtual HRESULT QRW_CALL GetCurveExponent(double* exponent) = 0; // 46
    virtual HRESULT QRW_CALL SetCurveExponent(double exponent) = 0;  // 47
};
