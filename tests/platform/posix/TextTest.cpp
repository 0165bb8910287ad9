#include "platform/Text.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(Utf8, CharactersOfEachLengthConvertBothWays)
{
    const std::u16string wide = u"a\u00E9\u20AC\U0001D11E";
    const std::string narrow = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    EXPECT_EQ(WideToAnsi(wide), narrow);
    EXPECT_EQ(AnsiToWide(narrow), wide);
    EXPECT_EQ(SystemAnsiToWide(narrow), wide);
}

TEST(Utf8, MalformedTextBecomesTheReplacementCharacter)
{
    // A stray follower, a cut sequence, an overlong slash, a surrogate, and a value past the last character.
    for (const std::string bad : {"\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_EQ(AnsiToWide(bad), u"\uFFFD");
        EXPECT_EQ(AnsiToWide(bad + "z"), u"\uFFFDz");
    }
    EXPECT_EQ(WideToAnsi(u"\xD834z\xD834"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
}

} // namespace
} // namespace Platform
