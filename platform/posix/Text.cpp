/*
 * Converts between UTF-8 and UTF-16 by taking one character at a time off the front of a view and
 * appending it in the other encoding. Malformed input yields U+FFFD instead of a failure, and each
 * take consumes at least one unit, so the loops end.
 */
#include "platform/Text.h"

namespace Platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;

/// By the number of bytes that follow a UTF-8 lead byte: its fixed bits, and the least character that needs so many.
constexpr unsigned char kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
constexpr char32_t kLeast[] = {0, 0x80, 0x800, kFirstPaired};

bool IsSurrogate(char32_t c)
{
    return c >= kHighSurrogates && c < kSurrogatesEnd;
}

template <class Char>
char32_t TakeUnit(std::basic_string_view<Char>& text)
{
    // Without the unsigned step, a signed char such as 0xC3 would widen to a huge value.
    const auto unit = std::make_unsigned_t<Char>(text.front());
    text.remove_prefix(1);
    return unit;
}

char32_t TakeCharacter(std::string_view& text)
{
    char32_t c = TakeUnit(text);
    if (c < 0x80)
        return c;
    if (c < 0xC0)
        return kReplacement;
    const int following = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // For E2 82 AC, 0xE2 - 0xE0 leaves 2; the loop then makes 0x82 and 0x20AC.
    c -= kLeadBits[following];
    for (int i = 0; i < following; ++i) {
        // The byte that does not fit stays in the text, since it may begin the next character.
        if (text.empty() || (text.front() & 0xC0) != 0x80)
            return kReplacement;
        c = c << 6 | (TakeUnit(text) & 0x3F);
    }
    // Overlong forms are refused: C0 80 gives 0, below the least value 0x80 for two bytes.
    return c < kLeast[following] || c > kLastCharacter || IsSurrogate(c) ? kReplacement : c;
}

char32_t TakeCharacter(std::u16string_view& text)
{
    const char32_t c = TakeUnit(text);
    if (!IsSurrogate(c))
        return c;
    if (c >= kLowSurrogates || text.empty() || text.front() < kLowSurrogates || text.front() >= kSurrogatesEnd)
        return kReplacement;
    // D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200), which is 0x1F600.
    return kFirstPaired + ((c - kHighSurrogates) << 10 | (TakeUnit(text) - kLowSurrogates));
}

} // namespace

std::u16string AnsiToWide(std::string_view text)
{
    std::u16string wide;
    while (!text.empty()) {
        const char32_t c = TakeCharacter(text);
        if (c < kFirstPaired) {
            wide += char16_t(c);
        } else {
            wide += char16_t(kHighSurrogates + ((c - kFirstPaired) >> 10));
            wide += char16_t(kLowSurrogates + (c & 0x3FF));
        }
    }
    return wide;
}

// Every thread and the system share one encoding here.
std::u16string SystemAnsiToWide(std::string_view text)
{
    return AnsiToWide(text);
}

std::string WideToAnsi(std::u16string_view text)
{
    std::string narrow;
    while (!text.empty()) {
        const char32_t c = TakeCharacter(text);
        // Counts the thresholds reached: 0x20AC passes 0x80 and 0x800, so two bytes follow the
        // lead byte 0xE2.
        int following = (c >= kLeast[1]) + (c >= kLeast[2]) + (c >= kLeast[3]);
        narrow += char(kLeadBits[following] | c >> 6 * following);
        while (following-- > 0)
            narrow += char(0x80 | (c >> 6 * following & 0x3F));
    }
    return narrow;
}

} // namespace Platform
