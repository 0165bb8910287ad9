#pragma once

#include "host/HostObject.h"
#include "qrw/StringBuffer.h"

#include <string>

namespace StandIn {

class StringBuffer final : public HostObject<IQRW_StringBuffer> {
public:
    explicit StringBuffer(Ledger& ledger, std::u16string text = {}) : HostObject(ledger), m_text(std::move(text)) {}

    HRESULT QRW_CALL GetString(QRW_CHAR* buffer, i32 capacity, i32* length) override;
    HRESULT QRW_CALL SetString(const QRW_CHAR* text, i32 length) override;
    HRESULT QRW_CALL Clone(IQRW_StringBuffer** out) override;
    const QRW_CHAR* QRW_CALL GetBuffer() override { return m_text.c_str(); }
    i32 QRW_CALL GetLength() override { return i32(m_text.size()); }
    HRESULT QRW_CALL AllocBuffer(i32 length, QRW_CHAR** out) override;

private:
    bool Implements(const GUID& iid) const override { return iid == kSecondIid || HostObject::Implements(iid); }

    std::u16string m_text;
};

} // namespace StandIn
