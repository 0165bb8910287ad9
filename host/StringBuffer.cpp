#include "host/StringBuffer.h"

namespace StandIn {

HRESULT StringBuffer::GetString(QRW_CHAR* buffer, i32 capacity, i32* length)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("GetString"));
    if (!length || capacity < 0)
        return E_INVALIDARG;
    *length = buffer && capacity != 0 ? i32(m_text.copy(buffer, capacity)) : GetLength();
    return S_OK;
}

HRESULT StringBuffer::SetString(const QRW_CHAR* text, i32 length)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("SetString"));
    if (!text)
        return E_POINTER;
    if (length < 0)
        return E_INVALIDARG;
    m_text.assign(text, length);
    return S_OK;
}

HRESULT StringBuffer::Clone(IQRW_StringBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("Clone"));
    return Create<StringBuffer>(out, m_ledger, m_text);
}

HRESULT StringBuffer::AllocBuffer(i32 length, QRW_CHAR** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("AllocBuffer"));
    if (length < 1)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    m_text.assign(length, u'\0');
    *out = m_text.data();
    return S_OK;
}

} // namespace StandIn
