// Effects: the host hands them whole blocks instead of pulling through them.
#pragma once

#include "qrw/MemoryBuffer.h"
#include "qrw/Notify.h"
#include "qrw/Persistent.h"

struct IQRW_Effect : IQRW_Persistent {
    static constexpr GUID kIid = "{5BF5E4A4-D548-4F4E-BD0D-3A80F66C2473}"_guid;

    /// As in IQRW_Filter.
    virtual HRESULT QRW_CALL AddNotify(IQRW_EffectNotify* listener) = 0;    // 29
    virtual HRESULT QRW_CALL RemoveNotify(IQRW_EffectNotify* listener) = 0; // 30
    virtual HRESULT QRW_CALL BeginSettingModify() = 0;                      // 31
    virtual HRESULT QRW_CALL EndSettingModify() = 0;                        // 32
    /// Accepted and ignored.
    virtual HRESULT QRW_CALL Slot33(u32) = 0; // 33
};

/// The answers of GetRequiredInputs.
inline constexpr u32 QRW_BLEND_NEEDS_A = 0;
inline constexpr u32 QRW_BLEND_NEEDS_B = 1;
inline constexpr u32 QRW_BLEND_NEEDS_BOTH = 3;

/// Mixes two blocks under a position in 0..1: frame f of N sits at start + (end - start) * f / N.
struct IQRW_Effect_WaveBlendEffect : IQRW_Effect {
    static constexpr GUID kIid = "{A866D3B8-53A8-4AF9-B145-96A49636E301}"_guid;

    /// Always 5; its meaning is the host's.
    virtual u32 QRW_CALL GetFlags() = 0; // 34
    /// Which inputs can be heard between two positions.
    virtual HRESULT QRW_CALL GetRequiredInputs(double startPos, double endPos, u32, i32 flag, u32* inputs) = 0; // 35
    /// Always QRW_RANGE_ALL.
    virtual HRESULT QRW_CALL GetLengthRange(u32, QRW_RANGE* range) = 0; // 36
    /// True when all three are QRW_FORMAT_FLOAT32.
    virtual BOOL QRW_CALL IsFormatSupported(u32 formatA, u32 formatB, u32 formatOut) = 0; // 37
    /// Both accepted and ignored.
    virtual HRESULT QRW_CALL Slot38() = 0; // 38
    virtual HRESULT QRW_CALL Slot39() = 0; // 39
    /// The blocks must agree in length and layout and not be empty. The output buffer may be one of the inputs.
    virtual HRESULT QRW_CALL Blend(double startPos, double endPos, const QRW_AUDIOMEDIATYPE* typeA,
                                   const QRW_AUDIOMEDIATYPE* typeB, const QRW_AUDIOMEDIATYPE* typeOut,
                                   IQRW_MemoryBuffer* bufferA, IQRW_MemoryBuffer* bufferB,
                                   IQRW_MemoryBuffer* bufferOut) = 0; // 40
};

/// Processes one block in place.
struct IQRW_Effect_WaveEffect : IQRW_Effect {
    static constexpr GUID kIid = "{B91457F8-888F-4F39-B7CC-0F5F321E03BB}"_guid;

    /// True when the settings leave the effect nothing to do.
    virtual BOOL QRW_CALL IsBypassed() = 0; // 34
    /// Always QRW_RANGE_ALL.
    virtual HRESULT QRW_CALL GetLengthRange(u32, QRW_RANGE* range) = 0; // 35
    /// The output type is the input type. S_FALSE and not accepted unless it is float.
    virtual HRESULT QRW_CALL QueryOutputFormat(const QRW_AUDIOMEDIATYPE* in, BOOL* accepted,
                                               QRW_AUDIOMEDIATYPE* out) = 0; // 36
    /// No effect keeps anything between blocks, so both only answer S_OK.
    virtual HRESULT QRW_CALL ReleaseProcessingState() = 0;                                           // 37
    virtual HRESULT QRW_CALL ReleaseProcessingStateUnlocked() = 0;                                   // 38
    virtual HRESULT QRW_CALL Process(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) = 0; // 39
};
