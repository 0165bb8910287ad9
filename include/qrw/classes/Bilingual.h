// "Bilingual to monolingual": makes mono of a stereo stream that carries a different programme in each channel.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_Bilingual = "{282EFD59-F419-45D0-AA99-9F79DE336605}"_guid;

inline constexpr GUID SETTING_Bilingual_Enabled = "{EA707E0B-3EA3-42EE-A444-27DC3C8ED366}"_guid;
inline constexpr GUID SETTING_Bilingual_Mode = "{508412EC-51A5-49DF-B605-27FC589DC43F}"_guid;

inline constexpr i32 QRW_BILINGUAL_MODE_OFF = 0;
inline constexpr i32 QRW_BILINGUAL_MODE_LEFT = 1;
inline constexpr i32 QRW_BILINGUAL_MODE_RIGHT = 2;
inline constexpr i32 QRW_BILINGUAL_MODE_MIX = 3;

struct IQRW_Filter_Effect_AudioBilingualMonoConverter : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{9A116678-98D4-4B75-B658-0E78039E4A9C}"_guid;

    /// What to keep: a QRW_BILINGUAL_MODE_, default off. Any other value is stored, and keeps the left channel.
    virtual HRESULT QRW_CALL GetMode(i32* mode) = 0; // 44
    virtual HRESULT QRW_CALL SetMode(i32 mode) = 0;  // 45
};
