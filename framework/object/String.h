#pragma once

#include "platform/InterfacePtr.h"
#include "qrw/StringBuffer.h"

namespace QRWApiLib {

/// A UTF-16 text with the manners of a value. Copies share their characters until one of them is changed.
class CQRWCPP_String {
public:
    CQRWCPP_String() = default;
    CQRWCPP_String(const CQRWCPP_String& other);

    /// These three raise their failure through ThrowIfFailed. Null stands for the empty text.
    CQRWCPP_String& operator=(const CQRWCPP_String& other);
    CQRWCPP_String& operator=(const QRW_CHAR* text);
    CQRWCPP_String& AssignFromBuffer(IQRW_StringBuffer* buffer);

    /// A failure leaves the string empty.
    HRESULT Assign(const CQRWCPP_String& other) { return CloneFrom(other.m_buffer.Get()); }
    HRESULT SetText(const QRW_CHAR* text, i32 length);
    /// An odd last byte is ignored.
    HRESULT AssignBytes(const void* data, u32 bytes);
    void Clear() { m_buffer.Reset(); }

    /// NUL-terminated, never null, and good until the string changes.
    const QRW_CHAR* GetText() const;
    /// As IQRW_StringBuffer::GetString.
    HRESULT CopyTo(QRW_CHAR* buffer, i32 capacity, i32* length) const;

private:
    HRESULT CloneFrom(IQRW_StringBuffer* buffer);

    CQRWCPP_InterfacePtr<IQRW_StringBuffer> m_buffer; // Null until the string is first given a text.
};

} // namespace QRWApiLib
