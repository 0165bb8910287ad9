// "Pitch shift": raises or lowers the pitch, and keeps the length.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_PitchChange = "{BBFDEEDA-BA7C-4A4A-9FA4-EBEB7C9A9366}"_guid;

inline constexpr GUID SETTING_PitchChange_Enabled = "{E79F9217-B155-4F78-8972-C8D5C526D6FF}"_guid;
inline constexpr GUID SETTING_PitchChange_Pitch = "{62BA7DCB-82DA-4DB7-8F40-ABDFF64E38D3}"_guid;

struct IQRW_Filter_Effect_AudioPitchChange : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{10FF7F39-CD04-478A-A002-8478232798BA}"_guid;

    /// The change, in semitones: -36 to 36, default 0.
    virtual HRESULT QRW_CALL GetPitch(double* semitones) = 0; // 44
    virtual HRESULT QRW_CALL SetPitch(double semitones) = 0;  // 45
};
