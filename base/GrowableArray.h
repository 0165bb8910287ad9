#pragma once

#include "qrw/Results.h"

#include <cstdlib>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

/// The processing code's array of plain elements: it grows in place where it can, and never raises.
template <class T>
class CGrowableArrayT {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CGrowableArrayT() = default;
    ~CGrowableArrayT() { Free(); }
    CGrowableArrayT(const CGrowableArrayT&) = delete;
    CGrowableArrayT& operator=(const CGrowableArrayT&) = delete;

    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    u32 Count() const { return m_count; }
    std::span<T> Span() { return {m_data, m_count}; }
    T& operator[](std::size_t index) { return m_data[index]; }
    const T& operator[](std::size_t index) const { return m_data[index]; }

    /// Keeps the elements that still fit and leaves new ones unset. A failure leaves the array as it was.
    HRESULT Resize(u64 count)
    {
        if (count == 0) {
            Free();
            return S_OK;
        }
        if (count > std::numeric_limits<i32>::max() / sizeof(T))
            return E_OUTOFMEMORY;
        void* data = std::realloc(m_data, std::size_t(count) * sizeof(T));
        if (!data)
            return E_OUTOFMEMORY;
        m_data = static_cast<T*>(data);
        m_count = u32(count);
        return S_OK;
    }

    /// Resize that never shrinks.
    HRESULT Reserve(u64 count) { return count > m_count ? Resize(count) : S_OK; }

    void Free()
    {
        std::free(std::exchange(m_data, nullptr));
        m_count = 0;
    }

private:
    T* m_data = nullptr;
    u32 m_count = 0;
};
