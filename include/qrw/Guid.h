// The identifiers of classes, interfaces, settings and saved chunks.
#pragma once

#include "qrw/Types.h"

#include <cstring>

struct GUID {
    u32 data1;
    u16 data2;
    u16 data3;
    u8 data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

static_assert(sizeof(GUID) == 16 && offsetof(GUID, data4) == 8);

inline constexpr GUID GUID_NULL{};

/// The order of the stored bytes, not of the text form. Saved maps are written in it.
inline bool operator<(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

/// "{00000000-0000-0000-C000-000000000046}"_guid. A malformed text does not compile.
consteval GUID operator""_guid(const char* text, std::size_t length)
{
    if (length != 38)
        throw "a GUID has 38 characters";
    const auto hex = [text](int first, int digits) {
        u32 value = 0;
        for (int i = first; i < first + digits; ++i) {
            const char c = text[i];
            value = value * 16 + (c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : throw "not hex");
        }
        return value;
    };
    GUID guid{hex(1, 8), u16(hex(10, 4)), u16(hex(15, 4)), {}};
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = u8(hex((i < 2 ? 20 : 21) + 2 * i, 2));
    return guid;
}
