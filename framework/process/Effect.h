// The levels that an effect class derives from: CQRW_Effect_WaveBlendEffectT or CQRW_Effect_WaveEffectT.
#pragma once

#include "framework/process/Blend.h"
#include "framework/process/BufferLocks.h"
#include "framework/process/ProcessingObject.h"

namespace QRWApiLib {

// The level shared by blend and wave effects. It answers for IQRW_Effect, and `UserDataChunk`
// selects how the settings are stored as user data.
template <class I, class UserDataChunk>
class CQRW_EffectT : public CQRW_ProcessingObjectT<I, CQRWCPP_NotifyManager_EffectT, UserDataChunk> {
    using Base = CQRW_ProcessingObjectT<I, CQRWCPP_NotifyManager_EffectT, UserDataChunk>;

public:
    HRESULT QRW_CALL Slot33(u32) final { return S_OK; }

    HRESULT QRW_CALL GetLengthRange(u32, QRW_RANGE* range) final
    {
        if (!range)
            return E_POINTER;
        *range = QRW_RANGE_ALL;
        return S_OK;
    }

protected:
    using Base::Base;

    // Each level tests its own interface id and passes the rest down, so an override must end in
    // its base's Implements.
    bool Implements(const GUID& iid) const override { return iid == IQRW_Effect::kIid || Base::Implements(iid); }
};

/// A class supplies BlendSamples.
template <class I>
class CQRW_Effect_WaveBlendEffectT : public CQRW_EffectT<I, CQRWCPP_UserDataChunk_DelphiCompatible>,
                                     protected IQRWCPP_BlendKernel {
    using Base = CQRW_EffectT<I, CQRWCPP_UserDataChunk_DelphiCompatible>;

public:
    u32 QRW_CALL GetFlags() final { return 5; }

    // Ignores the third argument and leaves the choice to RequiredInputs, so a class changes the
    // answer there and not here.
    HRESULT QRW_CALL GetRequiredInputs(double startPos, double endPos, u32, i32 flag, u32* inputs) final
    {
        if (!inputs)
            return E_POINTER;
        *inputs = RequiredInputs(startPos, endPos, flag);
        return S_OK;
    }

    // All three must be float, since the buffer guards hand out float samples. RunBlend asks this
    // before it locks anything.
    BOOL QRW_CALL IsFormatSupported(u32 formatA, u32 formatB, u32 formatOut) final
    {
        return formatA == QRW_FORMAT_FLOAT32 && formatB == QRW_FORMAT_FLOAT32 && formatOut == QRW_FORMAT_FLOAT32;
    }

    HRESULT QRW_CALL Slot38() final { return S_OK; }
    HRESULT QRW_CALL Slot39() final { return S_OK; }

    HRESULT QRW_CALL Blend(double startPos, double endPos, const QRW_AUDIOMEDIATYPE* typeA,
                           const QRW_AUDIOMEDIATYPE* typeB, const QRW_AUDIOMEDIATYPE* typeOut,
                           IQRW_MemoryBuffer* bufferA, IQRW_MemoryBuffer* bufferB, IQRW_MemoryBuffer* bufferOut) final
    {
        // The object is passed twice: as the effect, for IsFormatSupported, and as the kernel, for
        // BlendSamples. The kernel base is protected, so this conversion works only from inside
        // the class.
        return RunBlend(*this, *this, startPos, endPos, {typeA, bufferA}, {typeB, bufferB}, {typeOut, bufferOut});
    }

protected:
    using Base::Base;

    // Override this when an effect hears its inputs at other positions than a plain transition
    // from A to B.
    virtual u32 RequiredInputs(double startPos, double endPos, i32 /*flag*/) const
    {
        return InputsOfTransition(startPos, endPos);
    }

    bool SettersReportAnnouncement() const override { return true; }

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_Effect_WaveBlendEffect::kIid || Base::Implements(iid);
    }
};

/// A class supplies IsBypassed and Process.
template <class I, class UserDataChunk>
class CQRW_Effect_WaveEffectT : public CQRW_EffectT<I, UserDataChunk> {
    using Base = CQRW_EffectT<I, UserDataChunk>;

public:
    // The output type is a copy of the input type, and it is filled in even when the format is
    // refused.
    HRESULT QRW_CALL QueryOutputFormat(const QRW_AUDIOMEDIATYPE* in, BOOL* accepted, QRW_AUDIOMEDIATYPE* out) final
    {
        if (!in || !accepted || !out)
            return E_POINTER;
        *out = *in;
        *accepted = in->format == QRW_FORMAT_FLOAT32;
        // S_FALSE is a success code, so a caller that tests with SUCCEEDED alone misses the
        // refusal and must look at `accepted`.
        return *accepted ? S_OK : S_FALSE;
    }

    // An effect that carries state from block to block can override this one, while the unlocked
    // variant below is final.
    HRESULT QRW_CALL ReleaseProcessingState() override { return S_OK; }
    HRESULT QRW_CALL ReleaseProcessingStateUnlocked() final { return S_OK; }

protected:
    using Base::Base;

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_Effect_WaveEffect::kIid || Base::Implements(iid);
    }
};

} // namespace QRWApiLib
