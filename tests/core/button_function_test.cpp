/*
 * Checks the conversions from a stored button function code to what the mouse or the host does
 * with it: the device assignment code, the DPI step, the macro index, the shown name and the
 * pointer speed, plus the factory profile built on them. Each test calls the free functions
 * directly with fixed inputs and compares them with values built in the test.
 */
#include "core/settings/app_state.h"
#include "core/settings/button_function.h"
#include "core/ui/cell_ids.h"

#include <gtest/gtest.h>

#include <map>

namespace zeb {
namespace {

TEST(ButtonFunction, DeviceCodeOfEveryCode) {
    // Expected device code for codes -1..60; absent means the button gets no assignment command.
    std::map<int, int> expected;
    for (int c = 0; c <= 5; ++c)
        expected[c] = c;
    // Ranges shift by a fixed amount: 11 gives 7 and 16 gives 12, then 21 gives 13 and 25 gives
    // 17. Codes outside every range, such as 7..10, 20, 53..60 and -1, must give no value.
    for (int c = 11; c <= 16; ++c)
        expected[c] = c - 4;
    for (int c = 21; c <= 25; ++c)
        expected[c] = c - 8;
    for (int c : {6, 17, 18, 19})
        expected[c] = 31;
    for (int c = 26; c <= 52; ++c)
        expected[c] = 31;
    for (int code = -1; code <= 60; ++code) {
        const auto device = deviceCodeFor(code);
        const auto it = expected.find(code);
        if (it == expected.end())
            EXPECT_FALSE(device.has_value()) << "code " << code;
        else
            EXPECT_EQ(device, it->second) << "code " << code;
    }
}

TEST(ButtonFunction, DpiStepAndMacroIndex) {
    // Only 6, 17 and 18 carry a DPI step. The expected macro indices are the code minus 41, so 41
    // is macro 0 and 52 is macro 11.
    EXPECT_EQ(dpiStepFor(6), 2);
    EXPECT_EQ(dpiStepFor(17), 1);
    EXPECT_EQ(dpiStepFor(18), -1);
    for (int code : {0, 1, 5, 7, 16, 19, 41, 255})
        EXPECT_EQ(dpiStepFor(code), 0) << code;

    EXPECT_EQ(macroIndexFor(40), std::nullopt);
    EXPECT_EQ(macroIndexFor(41), 0);
    EXPECT_EQ(macroIndexFor(52), 11);
    EXPECT_EQ(macroIndexFor(60), 19); // beyond the table: the consumer checks it against the macro count
}

class FakeNames : public FunctionNameSource {
public:
    // Answers "F" plus the code's last decimal digit, so 13 gives "F3" and 40 gives "F0"; only
    // macro indices 0 and 1 have names.
    std::u16string functionName(ButtonFunctionCode code) const override {
        return u"F" + std::u16string(1, static_cast<char16_t>(u'0' + code % 10));
    }
    std::u16string macroName(int index) const override { return index < 2 ? (index == 0 ? u"Zero" : u"One") : u""; }
};

TEST(ButtonFunction, DisplayNames) {
    FakeNames names;
    // Zero and negative codes give an empty name. Code 40 is named through functionName, 41 and 42
    // through macroName as indices 0 and 1, and 43 reaches index 2, which has no name here.
    EXPECT_EQ(displayNameFor(0, names), u"");
    EXPECT_EQ(displayNameFor(-3, names), u"");
    EXPECT_EQ(displayNameFor(13, names), u"F3");
    EXPECT_EQ(displayNameFor(40, names), u"F0");
    EXPECT_EQ(displayNameFor(41, names), u"Zero");
    EXPECT_EQ(displayNameFor(42, names), u"One");
    EXPECT_EQ(displayNameFor(43, names), u"");
}

TEST(ButtonFunction, PointerSpeedTable) {
    const int expected[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    // Step 0 gives 1 and steps 1..9 give twice the step; any step above 9, such as 200, gives the
    // last entry, 18.
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(pointerSpeedFor(static_cast<std::uint8_t>(i)), expected[i]) << i;
    EXPECT_EQ(pointerSpeedFor(200), 18);
    EXPECT_EQ(pointerSpeedFor(255), 18);
}

TEST(ButtonFunction, FactoryButtonsMapToTheirOwnDeviceButtons) {
    AppState state;
    // Set before the reset, so that the later check shows setFactoryValues keeps it.
    state.settings.macroMode2 = 1;
    setFactoryValues(state);
    for (int i = 1; i <= kButtonCount; ++i) {
        const auto device = deviceCodeFor(state.settings.buttonFunction[i]);
        if (i == 6)
            EXPECT_EQ(device, kHostExecutedDeviceCode); // the host-side DPI cycle
        else
            EXPECT_EQ(device, DeviceButtonId[i]) << "button " << i;
    }
    EXPECT_EQ(state.settings.buttonFunction[7], 13);
    EXPECT_EQ(state.settings.macroMode2, 1); // the factory values leave it alone
    const ProfileValues v = state.settings.values();
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        EXPECT_EQ(v.dpiValueCell[k], main_cells::dpiValueCell(k, v.dpiValue[k]));
        EXPECT_EQ(state.appliedDpiValue[k], v.dpiValue[k]);
    }
}

} // namespace
} // namespace zeb
