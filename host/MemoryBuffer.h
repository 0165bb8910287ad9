#pragma once

#include "host/HostObject.h"
#include "host/MediaTypes.h"
#include "qrw/MemoryBuffer.h"

#include <memory>
#include <span>

namespace StandIn {

class AssociatedObject final : public HostObject<IQRW_AssociatedObject> {
public:
    using HostObject::HostObject;

    HRESULT QRW_CALL FillEntry(QRW_RANGE* destination, const QRW_RANGE* range, u32, u32) override;
};

/// Locks only count: a buffer belongs to one request at a time, which may lock it several times over.
class MemoryBuffer final : public HostObject<IQRW_MemoryBuffer> {
public:
    /// Every byte of what a strict buffer has discarded, so that it reads as NaN.
    static constexpr std::byte kPoison{0xFF};

    /// With memory of its own, which is not cleared.
    MemoryBuffer(Ledger& ledger, bool strict, u32 bytesPerFrame, i32 frames);
    /// Over the memory of `owner` or, with none, of the caller.
    MemoryBuffer(Ledger& ledger, bool strict, u32 bytesPerFrame, std::span<std::byte> bytes,
                 Ref<MemoryBuffer> owner = nullptr);
    ~MemoryBuffer() override;

    u32 FrameBytes() const { return m_bytesPerFrame; }
    bool IsLocked() const { return m_locks > 0; }
    /// For the host's own use, which needs no lock.
    std::span<std::byte> Bytes() const { return m_bytes; }
    std::span<float> Floats() const
    {
        return {reinterpret_cast<float*>(m_bytes.data()), m_bytes.size() / sizeof(float)};
    }

    /// A buffer over some of these frames.
    HRESULT CreateView(i64 firstFrame, i32 frameCount, IQRW_MemoryBuffer** out);

    HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) override;
    HRESULT QRW_CALL SetAssociatedObject(IQRW_AssociatedObject* object) override;
    HRESULT QRW_CALL CreateSubBuffer(i64 firstFrame, i64, i32 frameCount, u32, IQRW_MemoryBuffer** out) override;
    i32 QRW_CALL GetFrameCapacity() override { return i32(m_bytes.size() / m_bytesPerFrame); }
    HRESULT QRW_CALL Invalidate() override;
    HRESULT QRW_CALL Lock(u32 mode) override;
    HRESULT QRW_CALL Unlock() override;
    void* QRW_CALL GetPointer() override;

private:
    void Discard();

    const bool m_strict;
    const u32 m_bytesPerFrame;
    std::unique_ptr<std::byte[]> m_ownMemory;
    Ref<MemoryBuffer> m_owner;
    std::span<std::byte> m_bytes;
    std::atomic<int> m_locks = 0;
    Ref<IQRW_AssociatedObject> m_associatedObject;
};

/// The module makes no buffers of its own, so every one that comes back from it is one of these.
inline MemoryBuffer* AsHostBuffer(IQRW_MemoryBuffer* buffer)
{
    return static_cast<MemoryBuffer*>(buffer);
}

inline bool CanHold(IQRW_MemoryBuffer& buffer, const QRW_AUDIOMEDIATYPE& type)
{
    return AsHostBuffer(&buffer)->FrameBytes() == BytesPerFrame(type) && type.frameCount <= buffer.GetFrameCapacity();
}

} // namespace StandIn
