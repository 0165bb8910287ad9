// "Time tone reduction": notches one frequency, such as a time signal, out of the opening of every content.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_TimeTone = "{B364B490-0967-47CD-A7C4-4F08AE42A135}"_guid;

inline constexpr GUID SETTING_TimeTone_Enabled = "{93AFBDE7-9520-4EDF-A199-7EB3738DA8D6}"_guid;
inline constexpr GUID SETTING_TimeTone_StageCount = "{49504EEC-6961-402C-A224-A6A79064C457}"_guid;
inline constexpr GUID SETTING_TimeTone_Duration = "{E40B2ABD-D49F-447E-ABBF-7DA583C06C36}"_guid;
inline constexpr GUID SETTING_TimeTone_CrossfadeLength = "{90C9E914-530E-43D7-90A6-E2CFDD7CD1F1}"_guid;
inline constexpr GUID SETTING_TimeTone_Frequency = "{560167C7-5A3F-4654-81E8-B308A3E5BD6F}"_guid;
inline constexpr GUID SETTING_TimeTone_Q = "{699C71FD-F9BF-4310-B284-F3AC23461661}"_guid;

struct IQRW_Filter_Effect_ReduceTimeTone : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{8AA0DEE2-EA8D-4FD9-97FF-7A3645BFB822}"_guid;

    /// The notch sections for each channel: 0 to 100, default 10.
    virtual HRESULT QRW_CALL GetStageCount(i32* count) = 0; // 44
    virtual HRESULT QRW_CALL SetStageCount(i32 count) = 0;  // 45
    /// How long the notch holds from the start of a content, in ms: 0 to 10000, default 2000.
    virtual HRESULT QRW_CALL GetDuration(i32* milliseconds) = 0; // 46
    virtual HRESULT QRW_CALL SetDuration(i32 milliseconds) = 0;  // 47
    /// The crossfade back to the untouched signal after that, in ms: 0 to 10000, default 1000.
    virtual HRESULT QRW_CALL GetCrossfadeLength(i32* milliseconds) = 0; // 48
    virtual HRESULT QRW_CALL SetCrossfadeLength(i32 milliseconds) = 0;  // 49
    /// The centre of the notch, in Hz: 1 to 8000, default 1000. Blocks pass through when it is half their rate or
    /// more, or so low that the notch would resonate.
    virtual HRESULT QRW_CALL GetFrequency(i32* hertz) = 0; // 50
    virtual HRESULT QRW_CALL SetFrequency(i32 hertz) = 0;  // 51
    /// The quality factor of each section, kept as a float: default 10. SetDefaults leaves it alone. What is not a
    /// finite float above 0 is E_INVALIDARG.
    virtual HRESULT QRW_CALL GetQ(double* quality) = 0; // 52
    virtual HRESULT QRW_CALL SetQ(double quality) = 0;  // 53
};
