// A long double is only as precise as the thread's x87 control word allows, and that word is the host's. Linux starts
// a thread with 64 bits of mantissa and Windows with 53; a graphics library may leave it with 24.
#pragma once

#include "qrw/Types.h"

namespace Corvane::Base {

inline u16 GetX87ControlWord()
{
    u16 word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

/// Puts a control word in force to the end of its scope.
class X87ControlScope {
public:
    explicit X87ControlScope(u16 word) { Load(word); }
    ~X87ControlScope() { Load(m_previous); }
    X87ControlScope(const X87ControlScope&) = delete;
    X87ControlScope& operator=(const X87ControlScope&) = delete;

private:
    static void Load(u16 word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

    const u16 m_previous = GetX87ControlWord();
};

/// The compiler knows nothing of control words, and would move arithmetic that it can see past a change of one.
template <class Compute>
[[gnu::noipa]] auto CallOpaquely(Compute& compute)
{
    return compute();
}

/// Runs `compute`, which must not call the host, with all 64 bits of mantissa.
template <class Compute>
auto InExtendedPrecision(Compute compute)
{
    constexpr u16 kFullPrecision = 0x0300;
    const X87ControlScope scope(GetX87ControlWord() | kFullPrecision);
    return CallOpaquely(compute);
}

} // namespace Corvane::Base
