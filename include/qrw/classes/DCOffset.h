// "Audio DC offset": removes the constant part of every channel, by subtracting it or with a high-pass filter.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_DCOffset = "{E2AC2773-48E2-4C35-B7DC-D74B8B108E42}"_guid;

inline constexpr GUID SETTING_DCOffset_Enabled = "{89D6B7CE-115F-49F0-B0AD-324F8EABA39B}"_guid;
inline constexpr GUID SETTING_DCOffset_AutoOffset = "{2BF77D1F-8BAF-4ABC-982C-2F029F4FEFEA}"_guid;
inline constexpr GUID SETTING_DCOffset_Mode = "{7ABA1809-D0F9-4067-8BD2-4D923AF4044E}"_guid;
inline constexpr GUID SETTING_DCOffset_Offset = "{C0254117-30A1-42AA-959F-4EC1932574BE}"_guid;
inline constexpr GUID SETTING_DCOffset_CutoffFrequency = "{F6034B9C-3E66-4E0A-B8DF-BD3B8D7A2119}"_guid;

inline constexpr i32 QRW_DCOFFSET_MODE_HIGHPASS = 0; ///< Spares the low-frequency channel.
inline constexpr i32 QRW_DCOFFSET_MODE_SUBTRACT = 1;

struct IQRW_Filter_Effect_AudioDCOffset : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{2FE4FAA3-7590-486E-A7CE-81D92A037B81}"_guid;

    /// On (the default), subtract mode takes off each channel's own mean; off, it takes Offset off every channel.
    virtual HRESULT QRW_CALL GetAutoOffset(BOOL* value) = 0; // 44
    virtual HRESULT QRW_CALL SetAutoOffset(BOOL value) = 0;  // 45
    /// A QRW_DCOFFSET_MODE_, default subtract. Any other value is stored, and runs the high-pass filter.
    virtual HRESULT QRW_CALL GetMode(i32* mode) = 0; // 46
    virtual HRESULT QRW_CALL SetMode(i32 mode) = 0;  // 47
    /// The sample value to subtract with AutoOffset off: -1 to 1, default 0.
    virtual HRESULT QRW_CALL GetOffset(double* value) = 0; // 48
    virtual HRESULT QRW_CALL SetOffset(double value) = 0;  // 49
    /// The cutoff of the high-pass filter, in Hz: 1 to 20, default 10.
    virtual HRESULT QRW_CALL GetCutoffFrequency(i32* hertz) = 0; // 50
    virtual HRESULT QRW_CALL SetCutoffFrequency(i32 hertz) = 0;  // 51
    /// Measures the content now, and sets Offset to the mean of its channels' means.
    virtual HRESULT QRW_CALL MeasureOffset(u32, const QRW_CONTENTKEY* key) = 0; // 52
    /// Who hears how far an analysis has come, or null. It is no setting and is not saved.
    virtual HRESULT QRW_CALL GetProgressSink(IQRW_ProgressSink** out) = 0; // 53
    virtual HRESULT QRW_CALL SetProgressSink(IQRW_ProgressSink* sink) = 0; // 54
};
