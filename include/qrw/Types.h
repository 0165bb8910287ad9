// The basic types and conventions that every interface between the module and its host is written in.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define QRW_CALL __attribute__((stdcall))
#else
#define QRW_CALL
#endif

#ifdef _WIN32
#define QRW_EXPORT extern "C"
#else
#define QRW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

/// Negative for a failure; see Results.h.
using HRESULT = i32;

/// Any value but 0 is true.
using BOOL = i32;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

/// One UTF-16 code unit, on every system.
using QRW_CHAR = char16_t;

/// The room in every fixed name field, its terminating NUL included.
inline constexpr std::size_t QRW_NAME_CAPACITY = 256;

/// Declares host slots that the module never calls, as Slot<number>, so that the later slots keep their places.
#define QRW_PLACEHOLDER_SLOTS(...) QRW_RESCAN(QRW_PLACEHOLDER_FIRST(__VA_ARGS__)) static_assert(true)
#define QRW_PLACEHOLDER_FIRST(number, ...)                                                                             \
    virtual HRESULT QRW_CALL Slot##number()                                                                            \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }                                                                                                                  \
    __VA_OPT__(QRW_PLACEHOLDER_REST QRW_NO_ARGUMENTS(__VA_ARGS__))
#define QRW_PLACEHOLDER_REST() QRW_PLACEHOLDER_FIRST
#define QRW_NO_ARGUMENTS ()
#define QRW_RESCAN(...) QRW_RESCAN_8(QRW_RESCAN_8(QRW_RESCAN_8(QRW_RESCAN_8(QRW_RESCAN_8(__VA_ARGS__)))))
#define QRW_RESCAN_8(...) QRW_RESCAN_2(QRW_RESCAN_2(QRW_RESCAN_2(QRW_RESCAN_2(__VA_ARGS__))))
#define QRW_RESCAN_2(...) QRW_RESCAN_1(QRW_RESCAN_1(__VA_ARGS__))
#define QRW_RESCAN_1(...) __VA_ARGS__
