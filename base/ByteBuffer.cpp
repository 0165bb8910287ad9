#include "base/ByteBuffer.h"

#include <algorithm>
#include <new>

namespace QRWApiLib {

namespace {

// Slack for a host reader that copies in whole vectors.
constexpr std::size_t kSpareBytes = 16;

} // namespace

HRESULT CQRWCPP_ByteBuffer::Resize(i32 size)
{
    if (size < 0)
        return E_INVALIDARG;
    if (size > m_capacity) {
        std::unique_ptr<u8[]> data(new (std::nothrow) u8[std::size_t(size) + kSpareBytes]);
        if (!data)
            return E_OUTOFMEMORY;
        std::copy_n(m_data.get(), m_size, data.get());
        std::fill(data.get() + m_size, data.get() + size, u8{0});
        m_data = std::move(data);
        m_capacity = size;
    } else if (size < m_size) {
        // Bytes past the size are kept zero, so that growing back within the array needs no fill.
        std::fill(m_data.get() + size, m_data.get() + m_size, u8{0});
    }
    m_size = size;
    return S_OK;
}

} // namespace QRWApiLib
