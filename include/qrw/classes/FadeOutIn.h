// "Fade-out/in": input A fades out, a silent gap follows, and input B fades in. The two never sound together.
#pragma once

#include "qrw/Effect.h"

inline constexpr GUID CLSID_FadeOutIn = "{D75FA8BA-6877-40DA-8C0C-3AA852599CD3}"_guid;

inline constexpr GUID SETTING_FadeOutIn_Gap = "{EBFA8C70-C1E3-4A02-8999-CBE338115CB1}"_guid;
inline constexpr GUID SETTING_FadeOutIn_FadeOutCurve = "{526183A8-0128-4AAB-906E-A5E8BC84BB5C}"_guid;
inline constexpr GUID SETTING_FadeOutIn_FadeInCurve = "{C849176A-D8F8-4ADB-A6A7-08E78F57D45E}"_guid;

struct IQRW_Effect_WaveBlendEffect_Transition_FadeOutIn : IQRW_Effect_WaveBlendEffect {
    static constexpr GUID kIid = "{8ACFC647-6F59-4E26-8F99-CD3F613E8D1C}"_guid;

    /// The width of the silence around position 0.5, where 1 is the whole transition: 0 to 10, default 0.1.
    virtual HRESULT QRW_CALL GetGap(double* width) = 0; // 41
    virtual HRESULT QRW_CALL SetGap(double width) = 0;  // 42
    /// The exponent of A's fade: 0 to 10, default 1. Both 0 and 1 give a straight line.
    virtual HRESULT QRW_CALL GetFadeOutCurve(double* exponent) = 0; // 43
    virtual HRESULT QRW_CALL SetFadeOutCurve(double exponent) = 0;  // 44
    /// The exponent of B's fade: 0 to 10, default 1.
    virtual HRESULT QRW_CALL GetFadeInCurve(double* exponent) = 0; // 45
    virtual HRESULT QRW_CALL SetFadeInCurve(double exponent) = 0;  // 46
};
