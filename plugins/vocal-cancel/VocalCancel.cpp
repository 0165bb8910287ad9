/*
 * Removes what two stereo channels have in common by replacing each sample, in place, with its
 * difference from the other channel's. Process turns away null arguments and passes over layouts
 * other than stereo, has the buffer's size checked, then locks it and hands the samples to
 * CancelCentre in the block's own format. The entry at the end is made from the effect class.
 */
#include "qrw/classes/VocalCancel.h"

#include "framework/process/Effect.h"
#include "plugins/Classes.h"

using namespace QRWApiLib;

namespace {

float Difference(float a, float b)
{
    return a - b;
}

i16 Difference(i16 a, i16 b)
{
    // The subtraction is done in int, so it can't wrap before the clamp: 30000 - (-10000) is 40000
    // and becomes 32767.
    return i16(std::clamp(a - b, -32768, 32767));
}

/// Each channel becomes its difference from the other, so what they have in common is gone.
template <class Sample>
void CancelCentre(Sample* stereo, i64 frames)
{
    for (; frames > 0; --frames, stereo += 2) {
        // Both samples are copied first, since stereo[0] is overwritten before right - left is
        // worked out.
        const Sample left = stereo[0];
        const Sample right = stereo[1];
        stereo[0] = Difference(left, right);
        stereo[1] = Difference(right, left);
    }
}

class CQRW_Effect_WaveEffect_VocalCancel
    : public CQRW_Effect_WaveEffectT<IQRW_Effect_WaveEffect, CQRWCPP_UserDataChunk_Standard> {
public:
    static constexpr ClassDescription kClass{CLSID_VocalCancel, CLASSTYPE_WaveEffect, kStringVocalCancel};

    CQRW_Effect_WaveEffect_VocalCancel() : CQRW_Effect_WaveEffectT(kClass) {}

    BOOL QRW_CALL IsBypassed() override { return FALSE; }

    HRESULT QRW_CALL Process(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override
    {
        if (!type || !buffer)
            return E_POINTER;
        // Other layouts are left as they are, and that counts as success.
        if (type->channelMask != QRW_CHANNELS_STEREO)
            return S_OK;
        const bool known = type->format == QRW_FORMAT_FLOAT32 || type->format == QRW_FORMAT_INT16;
        if (known && type->frameCount > 0)
            QRW_RETURN_IF_FAILED(CheckBufferHolds(buffer, *type));
        // The samples are read, so the buffer must not be invalidated.
        const CQRWCPP_MemoryBufferModify lock(buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        if (type->format == QRW_FORMAT_FLOAT32)
            CancelCentre(static_cast<float*>(lock.Pointer()), type->frameCount);
        else if (type->format == QRW_FORMAT_INT16)
            CancelCentre(static_cast<i16*>(lock.Pointer()), type->frameCount);
        return S_OK;
    }
};

} // namespace

const ClassEntry kVocalCancelClass = MakeClassEntry<CQRW_Effect_WaveEffect_VocalCancel>();
