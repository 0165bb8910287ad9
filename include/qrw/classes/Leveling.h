// "Audio leveling": brings a whole content to a target level by one gain, and can then compress it.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_Leveling = "{5B9545BB-9551-4A39-97A8-D967D92D48C5}"_guid;

inline constexpr GUID SETTING_Leveling_Enabled = "{C96F0BE3-E7B0-4009-A110-7255B758C603}"_guid;
inline constexpr GUID SETTING_Leveling_AutoAnalyze = "{0150B404-CA0D-4814-90B8-E7C04380FF0E}"_guid;
inline constexpr GUID SETTING_Leveling_LevelMode = "{10CC7648-28C8-4B63-A6CF-F44DE4371494}"_guid;
inline constexpr GUID SETTING_Leveling_TargetLevel = "{AD6D8F53-359D-4F01-AE98-83BD8D722FF5}"_guid;
inline constexpr GUID SETTING_Leveling_CompressorEnabled = "{59730E37-AF72-4E32-8A66-F0CBD3A9C073}"_guid;
inline constexpr GUID SETTING_Leveling_AutoCompressor = "{2BC7AAD1-F566-43F6-80D6-4B322C7C41AE}"_guid;
inline constexpr GUID SETTING_Leveling_Ratio = "{26F165B8-E805-40EB-94F8-3CC9112B1A82}"_guid;
inline constexpr GUID SETTING_Leveling_Threshold = "{03935D7E-CA16-4CAD-A245-FB57A5263AD2}"_guid;
inline constexpr GUID SETTING_Leveling_Attack = "{B3EC7BC4-3275-425F-8C68-068145FE415E}"_guid;
inline constexpr GUID SETTING_Leveling_Release = "{E6EDBD16-3A6E-44D3-AE72-2C0C492749DD}"_guid;
inline constexpr GUID SETTING_Leveling_RmsWindow = "{A04F0722-BEB2-4B80-871B-8EBEB042448B}"_guid;
inline constexpr GUID SETTING_Leveling_Gain = "{1B42336F-021F-4088-B0D4-689EE75008CC}"_guid;

inline constexpr i32 QRW_LEVELING_MODE_PEAK = 0;
inline constexpr i32 QRW_LEVELING_MODE_MEAN = 1; ///< The mean absolute value.
inline constexpr i32 QRW_LEVELING_MODE_RMS = 2;

struct IQRW_Filter_Effect_AudioAverage : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{D7D82769-8B7E-48B8-A862-8895C771ECDD}"_guid;

    /// On (the default), the gain is measured from each content; off, Gain is applied.
    virtual HRESULT QRW_CALL GetAutoAnalyze(BOOL* value) = 0; // 44
    virtual HRESULT QRW_CALL SetAutoAnalyze(BOOL value) = 0;  // 45
    /// Which level is measured: a QRW_LEVELING_MODE_, default RMS. Any other value is stored, and gives a gain of 0.
    virtual HRESULT QRW_CALL GetLevelMode(i32* mode) = 0; // 46
    virtual HRESULT QRW_CALL SetLevelMode(i32 mode) = 0;  // 47
    /// The level to reach, in dB of full scale: -192 to 0, default -3.
    virtual HRESULT QRW_CALL GetTargetLevel(double* decibels) = 0; // 48
    virtual HRESULT QRW_CALL SetTargetLevel(double decibels) = 0;  // 49
    /// On (the default), the compressor runs after the gain, except in peak mode.
    virtual HRESULT QRW_CALL GetCompressorEnabled(BOOL* value) = 0; // 50
    virtual HRESULT QRW_CALL SetCompressorEnabled(BOOL value) = 0;  // 51
    /// On (the default), the compressor's five parameters are worked out from the measured peak.
    virtual HRESULT QRW_CALL GetAutoCompressor(BOOL* value) = 0; // 52
    virtual HRESULT QRW_CALL SetAutoCompressor(BOOL value) = 0;  // 53
    /// The compressor's ratio: 1 to 10000, default 2.
    virtual HRESULT QRW_CALL GetRatio(double* ratio) = 0; // 54
    virtual HRESULT QRW_CALL SetRatio(double ratio) = 0;  // 55
    /// The compressor's threshold, in dB: -192 to 0, default -12.
    virtual HRESULT QRW_CALL GetThreshold(double* decibels) = 0; // 56
    virtual HRESULT QRW_CALL SetThreshold(double decibels) = 0;  // 57
    /// The compressor's attack time, in ms: 1 to 5000, default 200.
    virtual HRESULT QRW_CALL GetAttack(double* milliseconds) = 0; // 58
    virtual HRESULT QRW_CALL SetAttack(double milliseconds) = 0;  // 59
    /// The compressor's release time, in ms: 1 to 5000, default 1000.
    virtual HRESULT QRW_CALL GetRelease(double* milliseconds) = 0; // 60
    virtual HRESULT QRW_CALL SetRelease(double milliseconds) = 0;  // 61
    /// The length of the compressor's RMS window, in samples: 0 to 10000, default 100.
    virtual HRESULT QRW_CALL GetRmsWindow(i32* samples) = 0; // 62
    virtual HRESULT QRW_CALL SetRmsWindow(i32 samples) = 0;  // 63
    /// Measures the content now, and sets Gain and, with AutoCompressor on, the compressor's parameters.
    virtual HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) = 0; // 64
    /// The linear gain with AutoAnalyze off: 0 to 10000, default 1.
    virtual HRESULT QRW_CALL GetGain(double* factor) = 0; // 65
    virtual HRESULT QRW_CALL SetGain(double factor) = 0;  // 66
    /// Who hears how far an analysis has come, or null. It is no setting and is not saved.
    virtual HRESULT QRW_CALL GetProgressSink(IQRW_ProgressSink** out) = 0; // 67
    virtual HRESULT QRW_CALL SetProgressSink(IQRW_ProgressSink* sink) = 0; // 68
};
