/*
 * Pins the text forms of feature reports: bytes as lowercase hex joined by blanks, and each
 * command as a sentence, with fallbacks for unknown commands and for reports that are not
 * commands.
 */
#include "core/device/report_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeb {
namespace {

TEST(ReportText, HexIsLowercaseTwoDigitsSeparatedByBlanks) {
    const std::vector<std::uint8_t> report{0x07, 0x10, 0x05, 0x1F, 0x00, 0xAB};
    EXPECT_EQ(hexBytes(report), "07 10 05 1f 00 ab");
    EXPECT_EQ(hexBytes({}), "");
}

TEST(ReportText, DescribesEveryCommand) {
    // The level byte is shown plus one; the DPI byte's high nibble less 8 is the step and its low
    // nibble the light mode, so 0xA0 is step 2, mode 0, and 0x10 has no step.
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {{7, 0x10, 5, 0x1F, 0}, "button 5 -> device code 31 (host-executed)"},
        {{7, 0x10, 9, 9, 0}, "button 9 -> device code 9"},
        {{7, 0x11, 1, 0, 0}, "wheel switch 1"},
        {{7, 0x09, 1, 0xA0, 0}, "DPI level 2, step 2 (1600 DPI), light mode 0"},
        {{7, 0x09, 0, 0x83, 0}, "DPI level 1, step 0 (3200 DPI), light mode 3"},
        {{7, 0x09, 3, 0x10, 0}, "DPI level 4, byte 0x10 (no known step), light mode 0"},
        {{7, 0x12, 6, 0, 0}, "fire time 6 x 8 ms"},
        {{7, 0x20, 0, 0, 0}, "host exit"},
        {{7, 0x33, 0, 0, 0}, "unknown command 0x33"},
        {{6, 0x10, 1, 1}, "not a command report"},
        {{7, 0x10, 1}, "not a command report"},
    };
    for (const auto& [report, text] : cases)
        EXPECT_EQ(describeFeatureReport(report), text) << hexBytes(report);
}

} // namespace
} // namespace zeb
