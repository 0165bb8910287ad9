#pragma once

#include <cstddef>
#include <utility>

/// Holds one reference to a COM-style object, or nothing. The module and the stand-in host both use it.
template <class I>
class CQRWCPP_InterfacePtr {
public:
    CQRWCPP_InterfacePtr() = default;
    CQRWCPP_InterfacePtr(std::nullptr_t) {}

    /// Adds a reference of its own.
    CQRWCPP_InterfacePtr(I* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }

    CQRWCPP_InterfacePtr(const CQRWCPP_InterfacePtr& other) : CQRWCPP_InterfacePtr(other.m_object) {}
    CQRWCPP_InterfacePtr(CQRWCPP_InterfacePtr&& other) noexcept : m_object(other.Detach()) {}
    ~CQRWCPP_InterfacePtr() { Reset(); }

    CQRWCPP_InterfacePtr& operator=(CQRWCPP_InterfacePtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    /// Takes over a reference that the caller holds.
    static CQRWCPP_InterfacePtr Adopt(I* object)
    {
        CQRWCPP_InterfacePtr holder;
        holder.m_object = object;
        return holder;
    }

    I* Get() const { return m_object; }
    I* operator->() const { return m_object; }
    I& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void Reset()
    {
        if (I* object = Detach())
            object->Release();
    }

    /// Hands the reference to the caller.
    [[nodiscard]] I* Detach() { return std::exchange(m_object, nullptr); }

    /// A further reference, for a caller's out-parameter.
    [[nodiscard]] I* Share() const { return CQRWCPP_InterfacePtr(*this).Detach(); }

    /// Empties the holder and offers it as an out-parameter.
    I** Put()
    {
        Reset();
        return &m_object;
    }

    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    /// Asks `object` for this interface, and answers its result code.
    template <class From>
    auto Query(From& object)
    {
        return object.QueryInterface(I::kIid, PutVoid());
    }

private:
    I* m_object = nullptr;
};
