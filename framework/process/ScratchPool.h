// Scratch that a filter keeps between requests, lent to one request at a time.
#pragma once

#include "platform/Sync.h"
#include "qrw/Types.h"

#include <new>
#include <utility>
#include <vector>

namespace QRWApiLib {

/// A request to the source or a buffer that requests one after another reuse, so that a host sees it made once. A
/// filter's read lock lets requests in side by side, and each borrows scratch of its own: one left by an earlier
/// request, or a new, empty one. The pool's lock is held only to take and give back, never across a call out.
template <class T>
class CQRWCPP_ScratchPoolT {
public:
    class Lease {
    public:
        ~Lease() { m_pool.GiveBack(std::move(m_scratch), m_generation); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() { return m_scratch; }
        T* operator->() { return &m_scratch; }

    private:
        friend CQRWCPP_ScratchPoolT;
        Lease(CQRWCPP_ScratchPoolT& pool, T scratch, u64 generation)
            : m_pool(pool), m_scratch(std::move(scratch)), m_generation(generation)
        {
        }

        CQRWCPP_ScratchPoolT& m_pool;
        T m_scratch;
        const u64 m_generation;
    };

    Lease Borrow()
    {
        const CCriticalSectionLock lock(m_section);
        if (m_free.empty())
            return Lease(*this, T{}, m_generation);
        T scratch = std::move(m_free.back());
        m_free.pop_back();
        return Lease(*this, std::move(scratch), m_generation);
    }

    /// Drops what is kept. Scratch out on loan is dropped when it comes back.
    void Clear()
    {
        // Dropping a host's object calls the host, so it happens once the lock is left.
        std::vector<T> dropped;
        const CCriticalSectionLock lock(m_section);
        dropped.swap(m_free);
        ++m_generation;
    }

private:
    void GiveBack(T&& scratch, u64 generation)
    {
        T dropped = std::move(scratch);
        const CCriticalSectionLock lock(m_section);
        if (generation != m_generation)
            return;
        try {
            m_free.push_back(std::move(dropped));
        } catch (const std::bad_alloc&) {
            // Then the next request makes its own.
        }
    }

    CCriticalSection m_section;
    std::vector<T> m_free;
    u64 m_generation = 0;
};

} // namespace QRWApiLib
