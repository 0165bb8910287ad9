#include "framework/object/StringBuffer.h"

#include "framework/object/ModuleGlobals.h"

#include <algorithm>
#include <cstring>

namespace QRWApiLib {

HRESULT CreateStringBuffer(IQRW_StringBuffer** out)
{
    if (HasHost())
        return Made(GetHost()->CreateStringBuffer(out), *out);
    return CQRW_Object<CQRW_StringBuffer>::CreateInstance(nullptr, out);
}

HRESULT CQRW_StringBuffer::GetString(QRW_CHAR* buffer, i32 capacity, i32* length)
{
    if (!length || (buffer && capacity < 0))
        return E_INVALIDARG;
    if (!buffer || capacity == 0) {
        *length = m_length;
        return S_OK;
    }
    *length = std::min(m_length, capacity);
    std::copy_n(GetBuffer(), *length, buffer);
    return S_OK;
}

HRESULT CQRW_StringBuffer::SetString(const QRW_CHAR* text, i32 length)
{
    if (!text)
        return E_POINTER;
    if (length == 0) {
        m_storage.Reset();
        m_length = 0;
        return S_OK;
    }
    // The text may lie in the storage that AllocBuffer is about to let go of.
    const CQRWCPP_InterfacePtr<CStringBuffer> previous = m_storage;
    QRW_CHAR* characters = nullptr;
    QRW_RETURN_IF_FAILED(AllocBuffer(length, &characters));
    std::memcpy(characters, text, std::size_t(length) * sizeof(QRW_CHAR));
    return S_OK;
}

HRESULT CQRW_StringBuffer::Clone(IQRW_StringBuffer** out)
{
    if (!out)
        return E_POINTER;
    CQRWCPP_InterfacePtr<CQRW_StringBuffer> clone;
    QRW_RETURN_IF_FAILED(CQRW_Object<CQRW_StringBuffer>::CreateInstance(nullptr, clone.Put()));
    clone->m_storage = m_storage;
    clone->m_length = m_length;
    *out = clone.Detach();
    return S_OK;
}

const QRW_CHAR* CQRW_StringBuffer::GetBuffer()
{
    return m_storage ? m_storage->Data() : u"";
}

HRESULT CQRW_StringBuffer::AllocBuffer(i32 length, QRW_CHAR** out)
{
    if (length < 1)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    CQRWCPP_InterfacePtr<CStringBuffer> storage;
    QRW_RETURN_IF_FAILED(CQRW_Object<CStringBuffer>::CreateInstance(nullptr, storage.Put()));
    QRW_RETURN_IF_FAILED(storage->Reserve(u64(length) + 1));
    QRW_CHAR* const characters = storage->Data();
    characters[0] = characters[length] = 0;
    m_storage = std::move(storage);
    m_length = length;
    *out = characters;
    return S_OK;
}

} // namespace QRWApiLib
