#pragma once

#include <string>
#include <string_view>

namespace Platform {

/// From the thread's narrow encoding (UTF-8 on POSIX) to UTF-16. Paths are in this one.
std::u16string AnsiToWide(std::string_view text);

/// From the system's narrow encoding (UTF-8 on POSIX) to UTF-16. The run-time's error texts are in this one, which on
/// Windows may differ from the thread's.
std::u16string SystemAnsiToWide(std::string_view text);

/// From UTF-16 to the thread's narrow encoding.
std::string WideToAnsi(std::u16string_view text);

} // namespace Platform
