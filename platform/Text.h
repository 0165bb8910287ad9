#pragma once

#include <string>
#include <string_view>

namespace Platform {

/// From the system's narrow encoding (UTF-8 on POSIX) to UTF-16.
std::u16string AnsiToWide(std::string_view text);

/// From UTF-16 to the system's narrow encoding.
std::string WideToAnsi(std::u16string_view text);

} // namespace Platform
