// What one input report does to the hand-over and handshake flags.

#include "core/device/input_report.h"
#include "support/recording_sinks.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeb {
namespace {

// This is the state before the report. macroMode2 is the stored setting: 0 and 1 in the rows named
// counting and holding, and 2 a value outside those.
struct Flags {
    bool armed;
    bool executorBusy;
    int macroMode2;
};

// pressedCode 0 means no press was handed over, and invalidations is the count the recording
// window sink took.
struct Outcome {
    bool armed;
    bool executorBusy;
    std::uint8_t pressedCode;
    bool stopRequest;
    int invalidations;
};

struct Case {
    const char* what;
    Flags before;
    std::vector<std::uint8_t> report;
    Outcome after;
};

// Byte 0 is the report id and byte 1 the event. While unarmed, only id 6 with event 0 arms, and it
// invalidates once. Once armed, the id no longer matters. The events 0xF1, 0xF2, 0xF3, 0xF6 and
// 0xFF hand a press to an idle executor, while 0xF0 and 0x42 do nothing. A second press stops only
// in mode 0. A release (0x00, id 6 included) stops only in mode 1, even with the executor idle.
// Reports under two bytes change nothing.
const Case kCases[] = {
    // Not armed: only the confirmation counts.
    {"press before confirmation", {false, false, 0}, {5, 0xF6}, {false, false, 0, false, 0}},
    {"release before confirmation", {false, false, 1}, {5, 0x00}, {false, false, 0, false, 0}},
    {"confirmation arms", {false, false, 0}, {6, 0x00, 9, 9}, {true, false, 0, false, 1}},
    {"confirmation id with an event byte", {false, false, 0}, {6, 0xF6}, {false, false, 0, false, 0}},
    // Armed.
    {"press hands over", {true, false, 0}, {5, 0xF6}, {true, true, 0xF6, false, 0}},
    {"press of 0xFF hands over", {true, false, 1}, {0, 0xFF}, {true, true, 0xFF, false, 0}},
    {"0xF0 is no press", {true, false, 0}, {5, 0xF0}, {true, false, 0, false, 0}},
    {"second press stops", {true, true, 0}, {5, 0xF1}, {true, true, 0, true, 0}},
    {"second press while holding mode", {true, true, 1}, {5, 0xF1}, {true, true, 0, false, 0}},
    {"release in holding mode stops", {true, true, 1}, {5, 0x00}, {true, true, 0, true, 0}},
    {"release in counting mode", {true, true, 0}, {5, 0x00}, {true, true, 0, false, 0}},
    {"confirmation while armed is a release (holding)", {true, false, 1}, {6, 0x00}, {true, false, 0, true, 0}},
    {"confirmation while armed is a release (counting)", {true, false, 0}, {6, 0x00}, {true, false, 0, false, 0}},
    {"hand-edited macroMode2 2: release", {true, true, 2}, {5, 0x00}, {true, true, 0, false, 0}},
    {"hand-edited macroMode2 2: second press", {true, true, 2}, {5, 0xF2}, {true, true, 0, false, 0}},
    {"other event byte", {true, false, 1}, {5, 0x42}, {true, false, 0, false, 0}},
    // Too short to carry an event.
    {"one byte", {false, false, 1}, {6}, {false, false, 0, false, 0}},
    {"one byte armed", {true, false, 1}, {0xF6}, {true, false, 0, false, 0}},
    {"empty", {true, false, 1}, {}, {true, false, 0, false, 0}},
};

TEST(InputReportTest, FlagsAfterOneReport) {
    for (const Case& c : kCases) {
        // Each row runs on a fresh AppState and window sink, so no flag leaks from one row into
        // the next.
        AppState state;
        test::RecordingWindowSink window;
        state.armed = c.before.armed;
        state.executorBusy = c.before.executorBusy;
        state.settings.macroMode2 = c.before.macroMode2;
        // Both blink flags start true so the checks below can see that arming, and only arming,
        // clears them.
        state.promptBlinkOn = true;
        state.promptBlinkStarted = true;
        handleInputReport(state, window, c.report);
        EXPECT_EQ(state.armed, c.after.armed) << c.what;
        EXPECT_EQ(state.executorBusy, c.after.executorBusy) << c.what;
        EXPECT_EQ(state.pressedCode, c.after.pressedCode) << c.what;
        EXPECT_EQ(state.stopRequest, c.after.stopRequest) << c.what;
        EXPECT_EQ(window.invalidations, c.after.invalidations) << c.what;
        const bool confirmed = !c.before.armed && c.after.armed;
        EXPECT_EQ(state.promptBlinkOn, !confirmed) << c.what;
        EXPECT_EQ(state.promptBlinkStarted, !confirmed) << c.what;
    }
}

TEST(InputReportTest, StopLeftByAReleaseWhileIdleDoesNotReachTheNextPress) {
    // Holding mode: the release of a button whose action has already finished arrives while the executor is
    // idle. The press after it starts a macro that a stale stop request would end at its first pause.
    AppState state;
    test::RecordingWindowSink window;
    state.settings.macroMode2 = 1;
    const std::uint8_t release[] = {5, 0x00}, press[] = {5, 0xF6};
    // Holding mode makes this release set stopRequest even though nothing is running.
    handleInputReport(state, window, release);
    ASSERT_TRUE(state.stopRequest);
    // A press that hands over must clear stopRequest as it sets executorBusy.
    handleInputReport(state, window, press);
    EXPECT_TRUE(state.executorBusy);
    EXPECT_FALSE(state.stopRequest);
    handleInputReport(state, window, release); // the release of this press does stop it
    EXPECT_TRUE(state.stopRequest);
}

// Only bytes 0 and 1 are read, so a 4096-byte report of 0xAA around id 5 and event 0xF3 acts
// exactly like the two-byte press.
TEST(InputReportTest, LongReportsAreReadOnlyUpToByteOne) {
    AppState state;
    test::RecordingWindowSink window;
    std::vector<std::uint8_t> report(4096, 0xAA);
    report[0] = 5;
    report[1] = 0xF3;
    handleInputReport(state, window, report);
    EXPECT_EQ(state.pressedCode, 0xF3);
    EXPECT_TRUE(state.executorBusy);
}

} // namespace
} // namespace zeb
