// The core's UTF-8 both ways: system texts in, script texts out.

#include "core/text/utf8.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

TEST(Utf8Test, TextsConvertBothWaysAndBrokenOnesShowTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    const Case roundTrips[] = {
        {"ASCII", u"Macro_EN.dat", "Macro_EN.dat"},
        {"two bytes", u"Zürich", "Z\xC3\xBCrich"},
        {"three bytes", u"找不到配置文件",
         "\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0\xE9\x85\x8D\xE7\xBD\xAE\xE6\x96\x87\xE4\xBB\xB6"},
        {"a pair of surrogates", u"key \U0001F5B1", "key \xF0\x9F\x96\xB1"},
        {"empty", u"", ""},
    };
    for (const Case& c : roundTrips) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    }
    // A lone surrogate, at the end or before another character, is no character.
    EXPECT_EQ(utf8FromUtf16(std::u16string(u"a") + char16_t(0xD83D)), "a\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromUtf16(std::u16string{char16_t(0xDC00), u'b'}), "\xEF\xBF\xBD"
                                                                     "b");
    EXPECT_EQ(utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD") << "an overlong form, one mark per byte";
}

} // namespace
} // namespace zeb
