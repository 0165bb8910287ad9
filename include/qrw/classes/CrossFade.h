// "Crossfade": input A fades out while input B fades in, each along a power curve.
#pragma once

#include "qrw/Effect.h"

inline constexpr GUID CLSID_CrossFade = "{50F2570C-E9B3-40B3-BD28-51B8FD2B33C5}"_guid;
/// The `furtherGuid` of the class's record.
inline constexpr GUID FURTHERGUID_CrossFade = "{3605EEA1-52C0-43C8-AB5A-2EA3D71D727C}"_guid;

inline constexpr GUID SETTING_CrossFade_FadeOutCurve = "{5099738B-CBFF-4ED5-981E-D7B425C4F687}"_guid;
inline constexpr GUID SETTING_CrossFade_FadeInCurve = "{EC12928D-F40E-4108-BBD9-924E74778243}"_guid;

struct IQRW_Effect_WaveBlendEffect_CrossFade : IQRW_Effect_WaveBlendEffect {
    static constexpr GUID kIid = "{E61F1AC5-E93C-462F-BBDC-768D7142A0D3}"_guid;

    /// A's gain is (1 - position) to this power: 0 to 10, default 1. Both 0 and 1 give a straight line.
    virtual HRESULT QRW_CALL GetFadeOutCurve(double* exponent) = 0; // 41
    virtual HRESULT QRW_CALL SetFadeOutCurve(double exponent) = 0;  // 42
    /// B's gain is the position to this power: 0 to 10, default 1.
    virtual HRESULT QRW_CALL GetFadeInCurve(double* exponent) = 0; // 43
    virtual HRESULT QRW_CALL SetFadeInCurve(double exponent) = 0;  // 44
};
