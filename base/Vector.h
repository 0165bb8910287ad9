/*
 * Holds the elements in one owned array, of which the first m_count are in use. Insertion checks
 * the index, then makes room, and only then moves or writes elements, so a failure leaves the list
 * as it was. Allocation goes through Grow alone.
 */
#pragma once

#include "qrw/Results.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace QRWApiLib {

/// A short list of plain elements that reports a failed allocation instead of raising it.
template <class T>
class CQRWCPP_Vector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    i32 Count() const { return m_count; }
    i32 Capacity() const { return m_capacity; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_count; }

    // The item comes by value because Append may be given an element of this very list, whose
    // array Grow releases.
    HRESULT InsertAt(i32 index, T item)
    {
        if (index < 0 || index > m_count)
            return E_INVALIDARG;
        if (m_count == m_capacity)
            QRW_RETURN_IF_FAILED(Grow());
        // Source and target overlap by all but one element, so the tail moves last element first.
        // At the end of the list nothing moves.
        std::copy_backward(m_data.get() + index, m_data.get() + m_count, m_data.get() + m_count + 1);
        m_data[index] = item;
        ++m_count;
        return S_OK;
    }

    HRESULT Append(const T& item) { return InsertAt(m_count, item); }

    HRESULT GetAt(i32 index, T* out) const
    {
        if (index < 0 || index >= m_count || !out)
            return E_INVALIDARG;
        *out = m_data[index];
        return S_OK;
    }

    /// Keeps the array for reuse.
    void RemoveAll() { m_count = 0; }

    void Clear() { *this = {}; }

private:
    static constexpr i32 kGrowBy = 8;

    HRESULT Grow()
    {
        // Capacities run 8, 16, 24 and so on. The product is formed in 64 bits, and limiting it to
        // the i32 range also keeps the capacity within i32.
        const u64 capacity = u64(m_capacity) + kGrowBy;
        if (capacity * sizeof(T) > u64(std::numeric_limits<i32>::max()))
            return E_OUTOFMEMORY;
        std::unique_ptr<T[]> data(new (std::nothrow) T[std::size_t(capacity)]);
        if (!data)
            return E_OUTOFMEMORY;
        std::copy(begin(), end(), data.get());
        m_data = std::move(data);
        m_capacity = i32(capacity);
        return S_OK;
    }

    std::unique_ptr<T[]> m_data;
    i32 m_count = 0;
    i32 m_capacity = 0;
};

} // namespace QRWApiLib
