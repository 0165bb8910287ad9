// "Time stretching using overlap": changes the speed but not the pitch, by overlap-add on each channel.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_StretchOverlap = "{448C774C-3B5E-478F-9E05-75552E921358}"_guid;

inline constexpr GUID SETTING_StretchOverlap_Enabled = "{0CC79F28-72EA-4557-AD40-13A4565A09C5}"_guid;
inline constexpr GUID SETTING_StretchOverlap_Ratio = "{2D5D50BC-249C-497C-B776-86F8DEE2B8B5}"_guid;

struct IQRW_Filter_Effect_AudioTimeStretchOverlap : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{96AB3F2F-78A9-4BA6-8DC5-00286EE2AD10}"_guid;

    /// Source frames for each output frame, so 2 is twice as fast: 0.5 to 2, default 1.
    virtual HRESULT QRW_CALL GetRatio(double* ratio) = 0; // 44
    virtual HRESULT QRW_CALL SetRatio(double ratio) = 0;  // 45
};
