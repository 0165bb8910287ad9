// Platform headers name no type of the contract or of the system, since on Windows the two sets of names collide.
#pragma once

#include <cstddef>
#include <cstdint>

/// A mutex that its holder may enter again.
class CCriticalSection {
public:
    CCriticalSection();
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter();
    /// Enters only if nobody else is inside; the holder itself always may.
    bool TryEnter();
    void Leave();

private:
    alignas(void*) std::byte m_native[48];
};

class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~CCriticalSectionLock() { m_section.Leave(); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
    CCriticalSection& m_section;
};

/// Each signal lets one waiter through, now or later. It costs nothing until it is created.
class CAutoResetEvent {
public:
    CAutoResetEvent() = default;
    ~CAutoResetEvent();
    CAutoResetEvent(const CAutoResetEvent&) = delete;
    CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;

    /// Answers an HRESULT.
    std::int32_t Create();
    bool Exists() const { return m_native != nullptr; }

    void Signal();
    void Wait();

    /// For tests: while set, Create fails as it does when the system has run out, so that a lock has nothing to wait
    /// on.
    static void FailCreationForTests(bool fail);

private:
    void* m_native = nullptr;
};
