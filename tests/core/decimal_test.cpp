/*
 * Checks that wtoi reads UTF-16 text the way the C runtime does: it skips ASCII blanks, takes one
 * sign, stops at the first non-digit and clamps to the int32 range. It also checks that
 * formatDecimal writes the same text as %d, INT_MIN included.
 */
#include "core/text/decimal.h"

#include <gtest/gtest.h>

#include <climits>

namespace zeb {
namespace {

struct WtoiCase {
    std::u16string text;
    std::int32_t expected;
};

TEST(Wtoi, ReadsLikeTheCRuntime) {
    // Overflow saturates rather than wraps. 2147483648 gives INT_MAX and -2147483649 gives
    // INT_MIN, however many digits follow.
    const WtoiCase cases[] = {
        {u"", 0},
        {u"42", 42},
        {u"  \t\r\n\v\f17", 17},
        {u"-5", -5},
        {u"+7", 7},
        {u"12abc", 12},
        {u"abc", 0},
        {u"- 5", 0},
        {u"--5", 0},
        {u"0010", 10},
        {u"3.9", 3},
        {u"1 2", 1},
        {u"\u3000"
         u"5",
         0},            // only ASCII blanks are skipped
        {u"\uFF15", 0}, // full-width digits are not digits
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"2147483648", INT_MAX},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999999", INT_MAX},
        {u"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wtoi(c.text), c.expected) << "text of " << c.text.size() << " units";
}

TEST(FormatDecimal, WritesPercentD) {
    EXPECT_EQ(formatDecimal(0), u"0");
    EXPECT_EQ(formatDecimal(-5), u"-5");
    EXPECT_EQ(formatDecimal(260), u"260");
    EXPECT_EQ(formatDecimal(INT_MIN), u"-2147483648");
}

} // namespace
} // namespace zeb
