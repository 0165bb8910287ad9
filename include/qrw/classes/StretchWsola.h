// "WSOLA (Waveform Similarity Overlap Add) time stretching": changes the speed but not the pitch, by joining pieces
// where their waveforms are most alike.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_StretchWsola = "{186C88AE-33D0-444E-939C-78B6688C9C16}"_guid;

inline constexpr GUID SETTING_StretchWsola_Enabled = "{06F5FD9A-FF63-4D35-B5A9-987C4C95D154}"_guid;
inline constexpr GUID SETTING_StretchWsola_Tempo = "{D3E90B3D-FE32-474A-9501-0894976CFE23}"_guid;

struct IQRW_Filter_Effect_AudioTimeStretchWSOLA : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{59818BFD-914A-494D-8D26-28A3666BFE7E}"_guid;

    /// Source frames for each output frame, so 2 is twice as fast: 0.5 to 2, default 1.
    virtual HRESULT QRW_CALL GetTempo(double* tempo) = 0; // 44
    virtual HRESULT QRW_CALL SetTempo(double tempo) = 0;  // 45
};
