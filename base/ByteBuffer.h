#pragma once

#include "qrw/Results.h"

#include <memory>

namespace QRWApiLib {

/// The bytes of a saved record. Bytes gained by growing read as zero.
class CQRWCPP_ByteBuffer {
public:
    u8* Data() { return m_data.get(); }
    const u8* Data() const { return m_data.get(); }
    i32 Size() const { return m_size; }

    /// A negative size is E_INVALIDARG. A failure leaves the buffer as it was.
    HRESULT Resize(i32 size);
    void Free() { *this = {}; }

private:
    std::unique_ptr<u8[]> m_data;
    i32 m_size = 0;
    i32 m_capacity = 0;
};

} // namespace QRWApiLib
