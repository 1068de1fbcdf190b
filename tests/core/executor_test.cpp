// The executor's handling of one press, called directly: DPI steps, the light toggle, key combinations,
// Volume Mute, the shell actions, the next profile and macro playback, compared with the exact reports
// the virtual mouse received, the events the recording synthesiser saw and what config.ini holds.

#include "support/executor_fixture.h"

#include "core/device/command_set.h"
#include "core/settings/profile_numbers.h"
#include "platform/api/virtual_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

namespace zeb {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace vk = platform::vk;

class ExecutorTest : public ExecutorFixture {};

constexpr ButtonFunctionCode kCycle = 6, kUp = 17, kDown = 18;

struct DpiCase {
    const char* name;
    ButtonFunctionCode code;
    std::array<std::uint8_t, 4> enabled;
    std::int32_t from;
    std::int32_t to;
};

class ExecutorDpiTest : public ExecutorFixture, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(ExecutorDpiTest, ChangesLevelSendsAndSavesEvenWhenItStays) {
    const DpiCase& c = GetParam();
    assign(c.code, [&](ProfileSettings& p) {
        for (int k = 1; k <= 4; ++k)
            p.dpiEnabled[k] = c.enabled[k - 1];
        p.ledMode = 1;
        p.dpiLevel = c.from;
    });
    ini.writeString(u"Config1", u"DPI_LEVEL", u"9", state.configPath); // so that the save is seen
    press();
    EXPECT_EQ(state.settings.dpiLevel, c.to);
    const std::uint8_t steps[4] = {1, 2, 4, 0}; // the factory DPI steps
    EXPECT_EQ(mouse.featureReports(), std::vector<Report>{commandReport(0x09, static_cast<std::uint8_t>(c.to),
                                                                        dpiAndLightByte(steps[c.to], 1))});
    EXPECT_EQ(mouse.firmware().dpiLevel, c.to);
    EXPECT_EQ(saved(1, u"DPI_LEVEL"), std::to_string(c.to));
    EXPECT_EQ(window.invalidations, 1);
    EXPECT_TRUE(input.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, ExecutorDpiTest,
                         ::testing::Values(DpiCase{"DownAtFirstStays", kDown, {1, 1, 1, 1}, 0, 0},
                                           DpiCase{"UpAtLastStays", kUp, {1, 1, 1, 1}, 3, 3},
                                           DpiCase{"DownToNearest", kDown, {1, 1, 1, 1}, 2, 1},
                                           DpiCase{"UpSkipsDisabled", kUp, {1, 0, 0, 1}, 0, 3},
                                           DpiCase{"DownSkipsDisabled", kDown, {1, 0, 0, 1}, 3, 0},
                                           DpiCase{"CycleWraps", kCycle, {1, 0, 0, 1}, 3, 0},
                                           DpiCase{"CycleSkipsDisabled", kCycle, {1, 0, 0, 1}, 0, 3},
                                           DpiCase{"CycleWithNoneEnabledStays", kCycle, {0, 0, 0, 0}, 2, 2},
                                           DpiCase{"UpWithNoneAboveEnabledStays", kUp, {1, 1, 0, 0}, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecutorTest, LightToggleSwitchesOffAndBackAndSurvivesAFullWrite) {
    assign(19, [](ProfileSettings& p) {
        p.ledMode = 2;
        p.dpiLevel = 1; // step 2
    });
    const auto light = [](std::uint8_t nibble) { return commandReport(0x09, 1, dpiAndLightByte(2, nibble)); };
    press(); // from the start state: off
    EXPECT_EQ(state.ledOverride, 3);
    press(); // back to the applied mode
    EXPECT_EQ(state.ledOverride, 2);
    press(); // off again
    EXPECT_EQ(mouse.featureReports(), (std::vector<Report>{light(3), light(2), light(3)}));
    EXPECT_EQ(window.invalidations, 3);

    // A DPI change while the light is off keeps it off.
    state.dpiStep[6] = 1;
    press();
    EXPECT_EQ(mouse.featureReports().back(), commandReport(0x09, 2, dpiAndLightByte(4, 3)));
    state.dpiStep[6] = 0;
    state.settings.dpiLevel = 1;

    // A full write turns the light on with the profile's mode while ledOverride still says off: the next
    // press sends the mode again, the one after switches it off.
    writer.WriteAllSettings();
    EXPECT_EQ(mouse.firmware().lightMode, 2);
    mouse.clearFeatureReports();
    press();
    press();
    EXPECT_EQ(mouse.featureReports(), (std::vector<Report>{light(2), light(3)}));
    EXPECT_TRUE(input.events().empty());
}

TEST_F(ExecutorTest, LightAndDpiCommandsAreSkippedWithoutTheMouseButTheLevelIsSaved) {
    assign(kUp);
    link.setWriteSide({});
    press();
    press(); // nothing else changes when the mouse is gone
    EXPECT_EQ(state.settings.dpiLevel, 2);
    EXPECT_EQ(saved(1, u"DPI_LEVEL"), "2");
    EXPECT_TRUE(mouse.featureReports().empty());
}

TEST_F(ExecutorTest, KeyCombinationsPressModifierThenKeyAndReleaseInReverse) {
    struct Case {
        ButtonFunctionCode code;
        std::uint8_t modifier;
        std::uint8_t key;
        std::uint16_t scan;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {31, vk::Control, 'C', 0x2E, 20ms}, {32, vk::Control, 'V', 0x2F, 20ms}, {33, vk::Control, 'A', 0x1E, 20ms},
        {34, vk::Control, 'Z', 0x2C, 20ms}, {35, vk::Menu, vk::F4, 0x3E, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        assign(c.code);
        input.clear();
        press();
        const std::vector<SynthesizedEvent> events = input.events();
        EXPECT_EVENTS(events, (std::vector<SynthesizedEvent>{keyDown(c.modifier), keyDown(c.key, c.scan),
                                                             keyUp(c.key, c.scan), keyUp(c.modifier)}));
        if (events.size() == 4) {
            EXPECT_GE(events[2].at - events[1].at, c.pause);
        }
        EXPECT_TRUE(mouse.featureReports().empty());
    }
}

TEST_F(ExecutorTest, VolumeMuteIsPressedAndReleased) {
    assign(26);
    press();
    EXPECT_EVENTS(input.events(), (std::vector<SynthesizedEvent>{keyDown(vk::VolumeMute), keyUp(vk::VolumeMute)}));
}

TEST_F(ExecutorTest, ShellFunctionsStartTheirActionAndNothingElse) {
    using platform::ShellAction;
    const std::pair<ButtonFunctionCode, ShellAction> cases[] = {{36, ShellAction::ComputerFolder},
                                                                {37, ShellAction::LockSession},
                                                                {38, ShellAction::Calculator},
                                                                {39, ShellAction::Terminal}};
    shell.setAnswer(false); // a failure changes nothing either
    std::vector<ShellAction> expected;
    for (const auto& [code, action] : cases) {
        assign(code);
        press();
        expected.push_back(action);
    }
    EXPECT_EQ(shell.actions(), expected);
    EXPECT_TRUE(input.events().empty());
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(window.invalidations, 0);
}

TEST_F(ExecutorTest, CodesWithoutHostActionAndMissingMacrosDoNothing) {
    setMacros(
        {makeRecord(u"a", {{'A', Down, 0}}), makeRecord(u"b", {{'B', Down, 0}}), makeRecord(u"c", {{'C', Down, 0}})});
    macros.slots[4] = makeRecord(u"stale", {{'D', Down, 0}}); // beyond macroCount: never played
    for (ButtonFunctionCode code : {0, 1, 7, 13, 20, 27, 30, 45, 52, 53, 200, -1}) {
        SCOPED_TRACE(code);
        assign(code);
        press();
    }
    // A press code of no button does nothing even when button 6 has an action.
    assign(31);
    executor.handlePress(0xF7);
    executor.handlePress(0x00);
    EXPECT_TRUE(input.events().empty());
    EXPECT_TRUE(shell.actions().empty());
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(window.invalidations, 0);

    assign(43); // the third macro exists
    press();
    EXPECT_EVENTS(input.events(), (std::vector<SynthesizedEvent>{keyDown('C', 0x2E), keyUp('C', 0x2E)}));
}

TEST_F(ExecutorTest, ButtonsAreFoundByTheirDeviceIds) {
    // Window buttons 4 and 5 are device buttons 5 and 4, button 7 is device button 9.
    setProfile([](ProfileSettings& p) {
        p.buttonFunction[4] = 31;
        p.buttonFunction[5] = 32;
        p.buttonFunction[7] = 33;
    });
    writer.WriteAllSettings();
    executor.handlePress(0xF5); // window button 4
    executor.handlePress(0xF4); // window button 5
    executor.handlePress(0xF9); // window button 7
    const std::vector<SynthesizedEvent> events = input.events();
    ASSERT_EQ(events.size(), 12u) << describe(events);
    EXPECT_EQ(events[1].stroke.virtualKey, 'C');
    EXPECT_EQ(events[5].stroke.virtualKey, 'V');
    EXPECT_EQ(events[9].stroke.virtualKey, 'A');
}

TEST_F(ExecutorTest, NextProfileLoadsSendsAndSaves) {
    state.currentProfile = kLastProfile; // the full write of assign() saves profile 5, not the one to be loaded
    assign(40);
    press();
    ASSERT_EQ(state.currentProfile, kFirstProfile);
    // Config1 of the sample file is the factory profile.
    AppState expected;
    ConfigIni expectedConfig(ini, expected);
    expectedConfig.LoadProfile(state.configPath, kFirstProfile, false);
    EXPECT_EQ(state.settings.values(), expected.settings.values());
    const std::vector<Report> reports = mouse.featureReports();
    ASSERT_EQ(reports.size(), 10u);
    EXPECT_EQ(reports[5], commandReport(0x10, 6, 31));
    EXPECT_EQ(reports[9], commandReport(0x12, 6, 0));
    EXPECT_EQ(ini.getString(u"Init", u"CurConfig", u"", 8, state.configPath), u"1");
    EXPECT_EQ(saved(kAppliedProfileSection, u"K6"), "6");
    EXPECT_EQ(saved(kFirstProfile, u"K6"), "6");
    EXPECT_GE(window.invalidations, 2); // the write's and the executor's

    // The profile numbers in turn; files that start outside 1..5 come back to 1.
    const std::pair<std::int32_t, std::int32_t> steps[] = {
        {1, 2}, {4, kLastProfile}, {kLastProfile, kFirstProfile}, {9, kFirstProfile}, {0, kFirstProfile}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(from);
        assign(40);
        state.currentProfile = from;
        press();
        EXPECT_EQ(state.currentProfile, to);
    }
}

// Macro playback.

TEST_F(ExecutorTest, MacroEventsBecomeKeysAndButtonsWithTheirScanCodesAndExtendedMarks) {
    setMacros({makeRecord(
        u"all", {
                    {'A', Down, 0},        {'A', Up, 0},         {240, Down, 0},          {240, Up, 0},
                    {241, Down, 0},        {241, Up, 0},         {242, Down, 0},          {250, Up, 0},
                    {vk::Left, Down, 0},   {vk::Left, Up, 0},    {vk::Snapshot, Down, 0}, {vk::Pause, Down, 0},
                    {vk::LWin, Down, 0},   {vk::RWin, Down, 0},  {vk::RControl, Down, 0}, {vk::LControl, Down, 0},
                    {vk::RShift, Down, 0}, {vk::RMenu, Down, 0}, {vk::Divide, Down, 0},   {vk::Return, Down, 0},
                    {'B', 0, 0},           {'B', 3, 0},
                })});
    assign(41);
    press();
    const std::vector<SynthesizedEvent> played = {
        keyDown('A', 0x1E),
        keyUp('A', 0x1E),
        buttonDown(MouseButton::Left),
        buttonUp(MouseButton::Left),
        buttonDown(MouseButton::Right),
        buttonUp(MouseButton::Right),
        buttonDown(MouseButton::Middle),
        buttonUp(MouseButton::Middle), // 250 is the middle button too
        keyDown(vk::Left, 0x4B, true),
        keyUp(vk::Left, 0x4B, true),
        keyDown(vk::Snapshot, 0x37, true),
        keyDown(vk::Pause, 0x45),
        keyDown(vk::LWin, 0x5B, true),
        keyDown(vk::RWin, 0x5C),
        keyDown(vk::RControl, 0x1D, true),
        keyDown(vk::LControl, 0x1D),
        keyDown(vk::RShift, 0x36, true),
        keyDown(vk::RMenu, 0x38, true),
        keyDown(vk::Divide, 0x35, true),
        keyDown(vk::Return, 0x1C),
        // Kinds other than Down and Up play as nothing. What is still held is released at the end.
    };
    std::vector<SynthesizedEvent> events = input.events();
    ASSERT_GE(events.size(), played.size());
    const std::vector<SynthesizedEvent> head(events.begin(), events.begin() + static_cast<long>(played.size()));
    EXPECT_EVENTS(head, played);
    EXPECT_EQ(events.size(), played.size() + 10) << describe(events);
}

struct PassCase {
    const char* name;
    std::int32_t macroMode2;
    std::uint8_t repeatEnabled;
    std::uint16_t repeatCount;
    std::size_t passes;
};

class ExecutorPassesTest : public ExecutorFixture, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ExecutorPassesTest, PlaysTheNumberOfPassesOfItsMode) {
    const PassCase& c = GetParam();
    setMacros({makeRecord(u"m", {{'K', Down, 0}, {'K', Up, 0}}, c.repeatEnabled, c.repeatCount)});
    assign(41, [&](ProfileSettings& p) { p.macroMode2 = c.macroMode2; });
    press();
    EXPECT_EQ(input.size(), 2 * c.passes);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExecutorPassesTest,
                         ::testing::Values(PassCase{"OnceWhenNotRepeating", 0, 0, 7, 1},
                                           PassCase{"OnceWhenNotRepeatingWithCountZero", 0, 0, 0, 1},
                                           PassCase{"RepeatCount", 0, 1, 3, 3},
                                           PassCase{"RepeatCountZeroPlaysNothing", 0, 1, 0, 0},
                                           PassCase{"HoldModeIgnoresTheRecord", 1, 0, 0, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecutorTest, StopRequestTakesEffectAfterTheCurrentPauseAndReleasesWhatIsHeld) {
    setMacros({makeRecord(u"m", {{vk::LShift, Down, 30}, {240, Down, 0}, {'A', Down, 0}, {'A', Up, 0}, {240, Up, 0}}, 1,
                          50)});
    assign(41);
    state.stopRequest = true; // as a second press during the first event would set it
    // The pause runs to an absolute deadline counted from the macro's start, which comes just before the
    // first event is recorded: measure from a moment before the press.
    const auto start = std::chrono::steady_clock::now();
    press();
    const std::vector<SynthesizedEvent> events = input.events();
    EXPECT_EVENTS(events, (std::vector<SynthesizedEvent>{keyDown(vk::LShift, 0x2A), keyUp(vk::LShift, 0x2A)}));
    if (events.size() == 2) {
        EXPECT_GE(events[1].at - start, 30ms) << "the event's pause is waited before stopping";
    }
}

TEST_F(ExecutorTest, FinishedMacroReleasesKeysAndButtonsItLeftPressed) {
    setMacros({makeRecord(u"m", {{vk::LShift, Down, 0},
                                 {241, Down, 0},
                                 {'A', Down, 0},
                                 {'A', Up, 0},
                                 {241, Up, 0},
                                 {241, Down, 0},
                                 {vk::RControl, Down, 0}})});
    assign(41);
    press();
    const std::vector<SynthesizedEvent> events = input.events();
    ASSERT_EQ(events.size(), 10u) << describe(events);
    const std::vector<SynthesizedEvent> tail(events.begin() + 7, events.end());
    EXPECT_EVENTS(tail, (std::vector<SynthesizedEvent>{buttonUp(MouseButton::Right), keyUp(vk::LShift, 0x2A),
                                                       keyUp(vk::RControl, 0x1D, true)}));
}

TEST_F(ExecutorTest, MacroEventsFollowTheirProgrammedScheduleAcrossPasses) {
    // Deadlines are absolute: no event comes before the sum of the pauses before it. (How little late
    // they come is measured by the benchmarks, not asserted here.)
    setMacros({makeRecord(u"m", {{'A', Down, 7}, {'A', Up, 3}, {'B', Down, 5}, {'B', Up, 0}}, 1, 3)});
    assign(41);
    const auto start = std::chrono::steady_clock::now();
    press();
    const std::vector<SynthesizedEvent> events = input.events();
    ASSERT_EQ(events.size(), 12u);
    const int pauses[] = {7, 3, 5, 0};
    std::chrono::milliseconds programmed{0};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_GE(events[i].at - start, programmed) << "event " << i;
        programmed += std::chrono::milliseconds(pauses[i % 4]);
    }
}

// A desktop whose X connection stalls once: the send of the `stallAt`-th event (from 0) returns only after
// `stall`, as a slow flush would. Events are recorded when their send returns.
class StallingInputSynthesizer : public platform::RecordingInputSynthesizer {
public:
    StallingInputSynthesizer(std::size_t stallAt, std::chrono::milliseconds stall) : stallAt_(stallAt), stall_(stall) {}
    bool key(const KeyStroke& stroke, bool down) override {
        if (sends_++ == stallAt_)
            std::this_thread::sleep_for(stall_);
        return RecordingInputSynthesizer::key(stroke, down);
    }

private:
    std::size_t stallAt_;
    std::chrono::milliseconds stall_;
    std::size_t sends_ = 0;
};

TEST_F(ExecutorTest, AfterAStallEveryEventKeepsItsPauseAfterThePreviousSend) {
    // Press and release 2 ms apart: after a stall they must not go out in the same instant. Timer jitter
    // below the stall threshold is not a stall; beyond it the schedule restarts from the stalled send.
    const std::vector<MacroEvent> program{{'A', Down, 2}, {'A', Up, 2},   {'B', Down, 3},
                                          {'B', Up, 2},   {'C', Down, 2}, {'C', Up, 0}};
    for (const std::size_t stallAt : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
        SCOPED_TRACE("stall at event " + std::to_string(stallAt));
        MacroRecord record = makeRecord(u"m", {});
        for (std::size_t k = 0; k < program.size(); ++k)
            record.setEvent(static_cast<int>(k), program[k]);
        record.eventCount = static_cast<std::uint8_t>(program.size());
        setMacros({record});
        assign(41);
        StallingInputSynthesizer stalling(stallAt, 40ms);
        ExecutorThread executor2{state, macros, link, config, writer, window, stalling, shell, priority};
        executor2.handlePress(0xF6);
        const std::vector<SynthesizedEvent> events = stalling.events();
        ASSERT_EQ(events.size(), program.size()) << describe(events);
        for (std::size_t i = 1; i < events.size(); ++i) {
            // The event after the stalled send keeps its whole pause; elsewhere only timer jitter below the
            // threshold may shorten a gap.
            const auto pause = std::chrono::milliseconds(program[i - 1].delayAfter);
            EXPECT_GE(events[i].at - events[i - 1].at, i == stallAt + 1 ? pause : pause - kMacroStallThreshold)
                << "event " << i << " came too soon after the one before";
        }
    }
}

} // namespace
} // namespace zeb
