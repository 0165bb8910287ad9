#include "framework/object/String.h"

#include "framework/object/Errors.h"
#include "framework/object/StringBuffer.h"

#include <string_view>

namespace QRWApiLib {

CQRWCPP_String::CQRWCPP_String(const CQRWCPP_String& other)
{
    // Sharing the buffer itself is better than losing the text.
    if (FAILED(Assign(other)))
        m_buffer = other.m_buffer;
}

CQRWCPP_String& CQRWCPP_String::operator=(const CQRWCPP_String& other)
{
    return AssignFromBuffer(other.m_buffer.Get());
}

CQRWCPP_String& CQRWCPP_String::operator=(const QRW_CHAR* text)
{
    const std::u16string_view view = text ? text : u"";
    ThrowIfFailed(SetText(view.data(), i32(view.size())));
    return *this;
}

CQRWCPP_String& CQRWCPP_String::AssignFromBuffer(IQRW_StringBuffer* buffer)
{
    ThrowIfFailed(CloneFrom(buffer));
    return *this;
}

HRESULT CQRWCPP_String::SetText(const QRW_CHAR* text, i32 length)
{
    if (!m_buffer)
        QRW_RETURN_IF_FAILED(CreateStringBuffer(m_buffer.Put()));
    return m_buffer->SetString(text, length);
}

HRESULT CQRWCPP_String::AssignBytes(const void* data, u32 bytes)
{
    return SetText(static_cast<const QRW_CHAR*>(data), i32(bytes / sizeof(QRW_CHAR)));
}

const QRW_CHAR* CQRWCPP_String::GetText() const
{
    const QRW_CHAR* const text = m_buffer ? m_buffer->GetBuffer() : nullptr;
    return text ? text : u"";
}

HRESULT CQRWCPP_String::CopyTo(QRW_CHAR* buffer, i32 capacity, i32* length) const
{
    if (m_buffer)
        return m_buffer->GetString(buffer, capacity, length);
    if (!length)
        return E_INVALIDARG;
    *length = 0;
    return S_OK;
}

HRESULT CQRWCPP_String::CloneFrom(IQRW_StringBuffer* buffer)
{
    // The clone comes first, since `buffer` may be this string's own.
    CQRWCPP_InterfacePtr<IQRW_StringBuffer> clone;
    const HRESULT result = buffer ? buffer->Clone(clone.Put()) : S_OK;
    m_buffer = std::move(clone);
    return result;
}

} // namespace QRWApiLib
