// "Audio normalization": scales a whole content by one gain, either fixed or found from the content's peak.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_Normalize = "{73B7DBF3-D96C-4C8D-A20B-EE583B308BB4}"_guid;

inline constexpr GUID SETTING_Normalize_Enabled = "{E2AF2A8D-F95B-4834-A4CA-7FE06F6C732B}"_guid;
inline constexpr GUID SETTING_Normalize_Mode = "{4C3BFD6D-31D9-4E71-9183-1EA3E8FF6E98}"_guid;
inline constexpr GUID SETTING_Normalize_TargetPeak = "{054857E9-B1BB-4185-B9F5-CB5C63637A74}"_guid;
inline constexpr GUID SETTING_Normalize_Gain = "{6828C916-7713-48C3-99EA-23C10CE654CC}"_guid;

inline constexpr BOOL QRW_NORMALIZE_MODE_FIXED = FALSE;
inline constexpr BOOL QRW_NORMALIZE_MODE_PEAK = TRUE;

struct IQRW_Filter_Effect_AudioNormalize : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{9A5F5932-BB14-4295-8BD9-92D1E486D815}"_guid;

    /// Peak mode (the default) analyses each content and brings its peak to TargetPeak; fixed mode applies Gain.
    virtual HRESULT QRW_CALL GetMode(BOOL* value) = 0; // 44
    virtual HRESULT QRW_CALL SetMode(BOOL value) = 0;  // 45
    /// The peak to reach, in percent of full scale: 0 to 100, default 95.
    virtual HRESULT QRW_CALL GetTargetPeak(double* percent) = 0; // 46
    virtual HRESULT QRW_CALL SetTargetPeak(double percent) = 0;  // 47
    /// Measures the content now, and sets Gain to what peak mode would apply.
    virtual HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) = 0; // 48
    /// The gain of fixed mode, in percent: 0 to 500, default 100.
    virtual HRESULT QRW_CALL GetGain(double* percent) = 0; // 49
    virtual HRESULT QRW_CALL SetGain(double percent) = 0;  // 50
    /// Who hears how far an analysis has come, or null. It is no setting and is not saved.
    virtual HRESULT QRW_CALL GetProgressSink(IQRW_ProgressSink** out) = 0; // 51
    virtual HRESULT QRW_CALL SetProgressSink(IQRW_ProgressSink* sink) = 0; // 52
};
