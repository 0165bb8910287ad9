// "Noise gate": silences each channel once it has stayed quiet for a while, until its next loud sample.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_NoiseGate = "{3514816F-D9E0-4550-A726-A5CF411EBEB3}"_guid;

inline constexpr GUID SETTING_NoiseGate_Enabled = "{A4A11B4B-9071-4B90-8040-E5F1279150C9}"_guid;
inline constexpr GUID SETTING_NoiseGate_Threshold = "{E9ADA195-E90A-4BF9-9DAD-B8DCB33D66F3}"_guid;
inline constexpr GUID SETTING_NoiseGate_HoldTime = "{DD94B9B7-9C05-4A72-93E4-E51F1F049404}"_guid;

struct IQRW_Filter_Effect_AudioNoiseGate : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{6B88A636-EF65-4BF8-B122-70E72224A12A}"_guid;

    /// A sample below this is quiet, in percent of full scale: 0 to 100, default 1.
    virtual HRESULT QRW_CALL GetThreshold(double* percent) = 0; // 44
    virtual HRESULT QRW_CALL SetThreshold(double percent) = 0;  // 45
    /// How long a channel stays quiet before its gate closes, in ms: 0 to 10000, default 10.
    virtual HRESULT QRW_CALL GetHoldTime(double* milliseconds) = 0; // 46
    virtual HRESULT QRW_CALL SetHoldTime(double milliseconds) = 0;  // 47
};
