// A shared object has no resources, so its texts are a table linked into it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Platform {

struct LinkedString {
    std::uint32_t id;
    std::u16string_view text;
};

/// The texts of this binary, by rising id. Weak, since a binary need not have any.
[[gnu::weak, gnu::visibility("hidden")]] std::span<const LinkedString> LinkedStrings();

} // namespace Platform
