#pragma once

#include "base/GrowableArray.h"
#include "framework/object/Object.h"
#include "qrw/StringBuffer.h"

namespace QRWApiLib {

/// An empty buffer: the host's while the module holds one, else the module's own.
HRESULT CreateStringBuffer(IQRW_StringBuffer** out);

/// Clones share their characters. A change never writes into them but takes fresh storage, so no lock is needed.
class CQRW_StringBuffer : public CQRW_ObjectRoot<IQRW_StringBuffer, CQRWCPP_NullLockerImpl> {
public:
    HRESULT QRW_CALL GetString(QRW_CHAR* buffer, i32 capacity, i32* length) override;
    HRESULT QRW_CALL SetString(const QRW_CHAR* text, i32 length) override;
    HRESULT QRW_CALL Clone(IQRW_StringBuffer** out) override;
    const QRW_CHAR* QRW_CALL GetBuffer() override;
    i32 QRW_CALL GetLength() override { return m_length; }
    HRESULT QRW_CALL AllocBuffer(i32 length, QRW_CHAR** out) override;

protected:
    bool Implements(const GUID& iid) const override { return iid == kSecondIid || CQRW_ObjectRoot::Implements(iid); }

private:
    class CStringBuffer : public CQRW_ObjectRoot<IUnknown, CQRWCPP_NullLockerImpl> {
    public:
        HRESULT Reserve(u64 count) { return m_characters.Reserve(count); }
        QRW_CHAR* Data() { return m_characters.Data(); }

    private:
        CGrowableArrayT<QRW_CHAR> m_characters;
    };

    CQRWCPP_InterfacePtr<CStringBuffer> m_storage; // Null while the text is empty.
    i32 m_length = 0;
};

} // namespace QRWApiLib
