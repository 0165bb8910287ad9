/*
 * Gives the module frames of memory that a buffer owns, borrows from the caller, or shares with an
 * owner that it keeps alive. Calls that can be made to fail ask the ledger before they change
 * anything, while misuse of locks or ranges is noted there as a complaint. Each buffer counts its
 * own locks, so locking a view leaves its owner unlocked.
 */
#include "host/MemoryBuffer.h"

#include <cstring>

namespace StandIn {

HRESULT AssociatedObject::FillEntry(QRW_RANGE* destination, const QRW_RANGE* range, u32, u32)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("FillEntry"));
    *destination = *range;
    return S_OK;
}

// m_bytes is built from m_ownMemory and must stay declared after it.
MemoryBuffer::MemoryBuffer(Ledger& ledger, bool strict, u32 bytesPerFrame, i32 frames)
    : HostObject(ledger), m_strict(strict), m_bytesPerFrame(bytesPerFrame),
      m_ownMemory(new std::byte[std::size_t(frames) * bytesPerFrame]),
      m_bytes(m_ownMemory.get(), std::size_t(frames) * bytesPerFrame)
{
    Discard();
}

MemoryBuffer::MemoryBuffer(Ledger& ledger, bool strict, u32 bytesPerFrame, std::span<std::byte> bytes,
                           Ref<MemoryBuffer> owner)
    : HostObject(ledger), m_strict(strict), m_bytesPerFrame(bytesPerFrame), m_owner(std::move(owner)), m_bytes(bytes)
{
}

MemoryBuffer::~MemoryBuffer()
{
    if (IsLocked())
        m_ledger.Complain("a buffer was released while it was locked");
}

// On a view this poisons that part of the owner's memory. Without strict, the old contents stay.
void MemoryBuffer::Discard()
{
    if (m_strict && !m_bytes.empty())
        std::memset(m_bytes.data(), int(kPoison), m_bytes.size());
}

HRESULT MemoryBuffer::CreateView(i64 firstFrame, i32 frameCount, IQRW_MemoryBuffer** out)
{
    // Subtracting avoids a sum that could overflow. With a capacity of 100 and 30 frames, 70 is
    // the last start allowed; a count above 100 makes the right side negative, which refuses every
    // start.
    if (firstFrame < 0 || frameCount < 0 || firstFrame > GetFrameCapacity() - frameCount) {
        m_ledger.Complain("a view reaches outside its buffer");
        return E_INVALIDARG;
    }
    return Create<MemoryBuffer>(
        out, m_ledger, m_strict, m_bytesPerFrame,
        m_bytes.subspan(std::size_t(firstFrame) * m_bytesPerFrame, std::size_t(frameCount) * m_bytesPerFrame), this);
}

HRESULT MemoryBuffer::GetAssociatedObject(IQRW_AssociatedObject** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("GetAssociatedObject"));
    *out = m_associatedObject.Share();
    return S_OK;
}

HRESULT MemoryBuffer::SetAssociatedObject(IQRW_AssociatedObject* object)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("SetAssociatedObject"));
    m_associatedObject = object;
    return S_OK;
}

HRESULT MemoryBuffer::CreateSubBuffer(i64 firstFrame, i64, i32 frameCount, u32, IQRW_MemoryBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateSubBuffer"));
    return CreateView(firstFrame, frameCount, out);
}

HRESULT MemoryBuffer::Invalidate()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("Invalidate"));
    Discard();
    return S_OK;
}

HRESULT MemoryBuffer::Lock(u32 mode)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("Lock"));
    if (mode != QRW_LOCK_READ && mode != QRW_LOCK_MODIFY)
        return E_INVALIDARG;
    ++m_locks;
    return S_OK;
}

// Does not ask Admit, so a lock that was granted can still be given back while failures are
// injected.
HRESULT MemoryBuffer::Unlock()
{
    if (!IsLocked()) {
        m_ledger.Complain("a buffer was unlocked that was not locked");
        return E_UNEXPECTED;
    }
    --m_locks;
    return S_OK;
}

void* MemoryBuffer::GetPointer()
{
    // The breach is only noted; the pointer is handed out all the same.
    if (m_strict && !IsLocked())
        m_ledger.Complain("a buffer's pointer was taken without a lock");
    return m_bytes.data();
}

} // namespace StandIn
