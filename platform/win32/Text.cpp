#include "platform/Text.h"

#include "platform/win32/System.h"

namespace Platform {
namespace {

std::u16string Widen(UINT codePage, std::string_view text)
{
    const auto convert = [codePage, text](char16_t* out, int room) {
        return MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), Native(out), room);
    };
    std::u16string wide(convert(nullptr, 0), u'\0');
    convert(wide.data(), int(wide.size()));
    return wide;
}

} // namespace

std::u16string AnsiToWide(std::string_view text)
{
    return Widen(CP_THREAD_ACP, text);
}

std::u16string SystemAnsiToWide(std::string_view text)
{
    return Widen(CP_ACP, text);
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
