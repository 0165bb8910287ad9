/*
 * Builds a static table of UTF-16 texts from the string definitions.
 */
#include "platform/posix/LinkedStrings.h"

#include <algorithm>

std::span<const Platform::LinkedString> Platform::LinkedStrings()
{
    static constexpr LinkedString kStrings[] = {
#define QRW_STRING(id, name, text) {id, u##text},
#include "framework/registry/Strings.def"
#undef QRW_STRING
    };
    // EnumerateStringBlocks visits a block just once only if its ids are adjacent.
    static_assert(std::ranges::is_sorted(kStrings, {}, &LinkedString::id));
    return kStrings;
}
