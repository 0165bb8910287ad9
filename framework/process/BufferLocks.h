// Samples are reached only through one of these guards, and only after its Result() has been checked.
#pragma once

#include "framework/object/ScopeGuard.h"
#include "framework/process/MediaRoutines.h"

#include <span>

namespace QRWApiLib {

/// Locks, and fails with E_POINTER where the host gives no address for a buffer that has room for samples, which would
/// otherwise be read and written through null.
inline HRESULT LockSamples(IQRW_MemoryBuffer& buffer, u32 mode)
{
    QRW_RETURN_IF_FAILED(buffer.Lock(mode));
    if (buffer.GetPointer() || buffer.GetFrameCapacity() <= 0)
        return S_OK;
    buffer.Unlock();
    return E_POINTER;
}

template <u32 Mode>
struct CQRWCPP_MemoryBufferLockBase {
    static HRESULT Begin(IQRW_MemoryBuffer& buffer) { return LockSamples(buffer, Mode); }
    static void End(IQRW_MemoryBuffer& buffer) { buffer.Unlock(); }
};

struct CQRWCPP_MemoryBufferLockInvalidateAndModifyBase : CQRWCPP_MemoryBufferLockBase<QRW_LOCK_MODIFY> {
    static HRESULT Begin(IQRW_MemoryBuffer& buffer)
    {
        QRW_RETURN_IF_FAILED(buffer.Invalidate());
        return LockSamples(buffer, QRW_LOCK_MODIFY);
    }
};

template <class Calls, class Sample>
class CQRWCPP_MemoryBufferLock : public CQRWCPP_InitializeAndFinalizeBaseT<Calls, IQRW_MemoryBuffer> {
public:
    explicit CQRWCPP_MemoryBufferLock(const CQRWCPP_InterfacePtr<IQRW_MemoryBuffer>& buffer)
        : CQRWCPP_InitializeAndFinalizeBaseT<Calls, IQRW_MemoryBuffer>(buffer.Get())
    {
    }

    /// The interleaved float samples that `type` describes; none without a buffer.
    std::span<Sample> Samples(const QRW_AUDIOMEDIATYPE& type) const
    {
        if (!this->Object() || type.frameCount <= 0)
            return {};
        return {static_cast<Sample*>(Pointer()), std::size_t(type.frameCount) * CountChannels(type.channelMask)};
    }

    /// The first sample, whatever its format.
    void* Pointer() const { return this->Object()->GetPointer(); }
};

using CQRWCPP_MemoryBufferReadOnly = CQRWCPP_MemoryBufferLock<CQRWCPP_MemoryBufferLockBase<QRW_LOCK_READ>, const float>;
using CQRWCPP_MemoryBufferModify = CQRWCPP_MemoryBufferLock<CQRWCPP_MemoryBufferLockBase<QRW_LOCK_MODIFY>, float>;
/// For a buffer that is about to be written from scratch: the host may discard what it held.
using CQRWCPP_MemoryBufferLockInvalidateAndModify =
    CQRWCPP_MemoryBufferLock<CQRWCPP_MemoryBufferLockInvalidateAndModifyBase, float>;

} // namespace QRWApiLib
