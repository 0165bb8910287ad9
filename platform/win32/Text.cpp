#include "platform/Text.h"

#include "platform/win32/System.h"

namespace Platform {

std::u16string AnsiToWide(std::string_view text)
{
    const auto convert = [text](char16_t* out, int room) {
        return MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), Native(out), room);
    };
    std::u16string wide(convert(nullptr, 0), u'\0');
    convert(wide.data(), int(wide.size()));
    return wide;
}

std::string WideToAnsi(std::u16string_view text)
{
    const auto convert = [text](char* out, int room) {
        return WideCharToMultiByte(CP_THREAD_ACP, 0, Native(text.data()), int(text.size()), out, room, nullptr,
                                   nullptr);
    };
    std::string narrow(convert(nullptr, 0), '\0');
    convert(narrow.data(), int(narrow.size()));
    return narrow;
}

} // namespace Platform
