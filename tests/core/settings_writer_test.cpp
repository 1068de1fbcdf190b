// The full settings write and the command encoding: the exact reports the mouse receives, the handshake
// flags, the desktop settings and the saves.

#include "core/device/command_set.h"
#include "support/device_fixture.h"

#include <gtest/gtest.h>

#include <array>

namespace zeb {
namespace {

using test::commandReport;
using test::Report;

// Bytes 1..3 of the 0x10 reports of the factory functions, in button order, then the rest of the write.
const std::vector<Report> kFactoryWrite = {
    commandReport(0x10, 0x01, 0x01), commandReport(0x10, 0x02, 0x02), commandReport(0x10, 0x03, 0x03),
    commandReport(0x10, 0x05, 0x05), commandReport(0x10, 0x04, 0x04), commandReport(0x10, 0x06, 0x1F),
    commandReport(0x10, 0x09, 0x09), commandReport(0x11, 0x00, 0x00), commandReport(0x09, 0x00, 0x90),
    commandReport(0x12, 0x06, 0x00),
};

// Drives the fixture's virtual mouse, pointer settings and config file through one settings
// writer; saved() reads a key back from the config file as narrow text.
class SettingsWriterTest : public test::DeviceFixture {
protected:
    // The section name is widened and the value narrowed one char at a time, which fits the ASCII
    // keys and numbers read here; a missing key gives the empty default.
    std::string saved(const std::string& section, const std::u16string& key) {
        const std::u16string v =
            ini.getString(std::u16string(section.begin(), section.end()), key, u"", 32, state.configPath);
        return std::string(v.begin(), v.end());
    }
};

// An untouched profile yields the ten factory reports; button 6's factory function is
// host-executed (0x1F), so the link is disarmed and button 6 is prompted, with one blink start.
TEST_F(SettingsWriterTest, FactoryProfileSendsTheFactoryReportsAndPromptsForButtonSix) {
    discover();
    setProfile([](ProfileSettings&) {});
    writer.WriteAllSettings();
    EXPECT_EQ(mouse.featureReports(), kFactoryWrite);
    EXPECT_FALSE(state.armed);
    EXPECT_EQ(state.promptButton, 6);
    EXPECT_TRUE(state.promptBlinkOn);
    EXPECT_TRUE(state.promptBlinkStarted);
    EXPECT_EQ(promptBlink.starts, 1);
    EXPECT_EQ(window.invalidations, 1);
    // Factory desktop values: pointer speed 8 and 3 wheel lines, each written once per write.
    EXPECT_EQ(pointer.speedWrites(), std::vector<int>{8});
    EXPECT_EQ(pointer.linesWrites(), std::vector<int>{3});
    const std::array<std::int32_t, 8> steps{0, 0, 0, 0, 0, 0, 2, 0};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(state.dpiStep[i], steps[i]) << "button " << i;

    // A second write while the blink thread runs starts no other one.
    writer.WriteAllSettings();
    // The reports go out again in full; only the blink thread is not started a second time.
    EXPECT_EQ(promptBlink.starts, 1);
    EXPECT_EQ(mouse.featureReports().size(), 2 * kFactoryWrite.size());
}

// The listener hears only reports the device accepted, in send order, and nothing once it is
// cleared.
TEST_F(SettingsWriterTest, ReportListenerSeesEveryAcceptedReportInOrder) {
    std::vector<Report> heard;
    mouse.setFeatureReportListener([&](std::span<const std::uint8_t> r) { heard.emplace_back(r.begin(), r.end()); });
    discover();
    setProfile([](ProfileSettings&) {});
    writer.WriteAllSettings();
    const std::uint8_t refused[] = {7, 0x20, 0, 0}; // too short: the system refuses it
    auto device = mouse.open(mouse.enumerate().back(), platform::HidAccess::Write);
    ASSERT_TRUE(device);
    // The refused send returns false and must not reach the listener, so heard still equals the
    // factory write.
    EXPECT_FALSE(device->sendFeatureReport(refused));
    EXPECT_EQ(heard, kFactoryWrite);

    mouse.setFeatureReportListener({});
    writer.WriteAllSettings();
    EXPECT_EQ(heard.size(), kFactoryWrite.size());
}

// Function 7 maps to no device code, so button 3's report, index 2 of kFactoryWrite, is dropped
// and the rest keep their order.
TEST_F(SettingsWriterTest, ButtonWithoutDeviceCodeGetsNoAssignment) {
    discover();
    setProfile([](ProfileSettings& p) { p.buttonFunction[3] = 7; });
    writer.WriteAllSettings();
    std::vector<Report> expected = kFactoryWrite;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(mouse.featureReports(), expected);
}

// Functions 31 and 41 both encode as host-executed 0x1F; the lowest such button, 2, is prompted
// rather than the factory's button 6, and button 7's report carries device byte 0x09.
TEST_F(SettingsWriterTest, TheFirstHostExecutedButtonIsThePromptedOne) {
    discover();
    setProfile([](ProfileSettings& p) { p.buttonFunction[2] = 31, p.buttonFunction[7] = 41; });
    writer.WriteAllSettings();
    EXPECT_EQ(state.promptButton, 2);
    EXPECT_EQ(promptBlink.starts, 1);
    const auto got = mouse.featureReports();
    EXPECT_EQ(got[1], commandReport(0x10, 0x02, 0x1F));
    EXPECT_EQ(got[6], commandReport(0x10, 0x09, 0x1F));
}

// Function 11 on button 6 encodes as device code 7; with no host-executed button the link is
// re-armed, no blink starts and the mouse awaits no confirmation.
TEST_F(SettingsWriterTest, NoHostExecutedButtonLeavesTheLinkArmed) {
    discover();
    setProfile([](ProfileSettings& p) { p.buttonFunction[6] = 11; });
    state.armed = false; // as after an earlier write that is still waiting for the confirmation
    writer.WriteAllSettings();
    EXPECT_TRUE(state.armed);
    EXPECT_EQ(promptBlink.starts, 0);
    EXPECT_EQ(mouse.featureReports()[5], commandReport(0x10, 0x06, 0x07));
    EXPECT_FALSE(mouse.firmware().confirmationPending);
}

TEST_F(SettingsWriterTest, ValueEncodingsReachTheMouse) {
    discover();
    struct Case {
        const char* what;
        void (*change)(ProfileSettings&);
        std::size_t index; // of the report in the write
        Report expected;
    };
    // Fire time is sent as its truncated quotient by 8: 7 gives 0, 300 gives 37, -9 gives -1 as
    // 0xFF. Wheel status keeps its low byte, so 257 gives 1. The DPI byte is (step + 8) << 4 |
    // light in 8 bits, the step taken from dpiValue[level + 1]: step 4, light 3 gives 0xC3; step
    // 255 gives 0x70, so 0x72 with light 2.
    const Case cases[] = {
        {"fire time 7", [](ProfileSettings& p) { p.fireTime = 7; }, 9, commandReport(0x12, 0, 0)},
        {"fire time 8", [](ProfileSettings& p) { p.fireTime = 8; }, 9, commandReport(0x12, 1, 0)},
        {"fire time 300", [](ProfileSettings& p) { p.fireTime = 300; }, 9, commandReport(0x12, 37, 0)},
        {"fire time -9", [](ProfileSettings& p) { p.fireTime = -9; }, 9, commandReport(0x12, 0xFF, 0)},
        {"wheel switch 1", [](ProfileSettings& p) { p.wheelStatus = 1; }, 7, commandReport(0x11, 1, 0)},
        {"wheel switch 257", [](ProfileSettings& p) { p.wheelStatus = 257; }, 7, commandReport(0x11, 1, 0)},
        {"level 2, step 4, light 3", [](ProfileSettings& p) { p.dpiLevel = 2, p.dpiValue[3] = 4, p.ledMode = 3; }, 8,
         commandReport(0x09, 2, 0xC3)},
        {"level 1, step 2", [](ProfileSettings& p) { p.dpiLevel = 1; }, 8, commandReport(0x09, 1, 0xA0)},
        // Hand-edited levels outside 0..3: the first level with its own step, never another index.
        {"level 7", [](ProfileSettings& p) { p.dpiLevel = 7, p.dpiValue[1] = 3; }, 8, commandReport(0x09, 0, 0xB0)},
        {"level -1", [](ProfileSettings& p) { p.dpiLevel = -1; }, 8, commandReport(0x09, 0, 0x90)},
        {"step 255 wraps", [](ProfileSettings& p) { p.dpiValue[1] = 255, p.ledMode = 2; }, 8,
         commandReport(0x09, 0, 0x72)},
    };
    for (const Case& c : cases) {
        setProfile(c.change);
        mouse.clearFeatureReports();
        writer.WriteAllSettings();
        const auto got = mouse.featureReports();
        ASSERT_EQ(got.size(), kFactoryWrite.size()) << c.what;
        EXPECT_EQ(got[c.index], c.expected) << c.what;
    }
    // Fire times 0 to 7 therefore all reach the mouse as the same byte.
    for (int fire = 0; fire <= 7; ++fire)
        EXPECT_EQ(fireTimeByte(fire), 0);
}

// Pointer speed and wheel speed pass through tables: speed 200 becomes 18, speed 0 becomes 1, and
// wheel speed 255 becomes 0 lines.
TEST_F(SettingsWriterTest, DesktopSettingsFollowTheTablesAndSkipWhatCannotBeRead) {
    discover();
    setProfile([](ProfileSettings& p) { p.pointerSpeed = 200, p.wheelSpeed = 255; });
    writer.WriteAllSettings();
    EXPECT_EQ(pointer.speedWrites(), std::vector<int>{18});
    EXPECT_EQ(pointer.linesWrites(), std::vector<int>{0}); // 255 + 1 as 8 bits

    // A desktop without wheel lines (X11) and then one without either: the rest of the write goes on.
    pointer.setReadable(true, false);
    setProfile([](ProfileSettings& p) { p.pointerSpeed = 0; });
    writer.WriteAllSettings();
    EXPECT_EQ(pointer.speedWrites(), (std::vector<int>{18, 1}));
    EXPECT_EQ(pointer.linesWrites(), std::vector<int>{0});
    pointer.setReadable(false, false);
    mouse.clearFeatureReports();
    writer.WriteAllSettings();
    // With neither value readable nothing more reaches the pointer settings, yet the ten reports
    // are still sent.
    EXPECT_EQ(pointer.speedWrites().size(), 2u);
    EXPECT_EQ(mouse.featureReports(), kFactoryWrite);
}

// The write stores the profile under Config<current> and in Config6 and records the current number
// in Init/CurConfig.
TEST_F(SettingsWriterTest, SavesTheProfileTwiceAndTheCurrentNumber) {
    discover();
    state.currentProfile = 3;
    setProfile([](ProfileSettings& p) { p.fireTime = 123; });
    writer.WriteAllSettings();
    EXPECT_EQ(saved("Init", u"CurConfig"), "3");
    EXPECT_EQ(saved("Config3", u"FIRE_TIME"), "123");
    EXPECT_EQ(saved("Config6", u"FIRE_TIME"), "123");
    EXPECT_EQ(saved("Config6", u"K6"), "6");
}

// Config6 records what the mouse holds: a write the mouse did not (fully) get saves the profile but leaves
// Config6 as it was, and the outcome and the status flag say the mouse was not reached.
TEST_F(SettingsWriterTest, WithoutTheMouseTheProfileIsSavedButNotRecordedAsTheMouses) {
    // No discovery: the feature collection is closed.
    ASSERT_TRUE(ini.writeString(u"Config6", u"FIRE_TIME", u"5", state.configPath));
    // With no open collection nothing is sent: the profile reaches Config1, Config6 keeps its 5,
    // the status flag is set, and the desktop speed is still written.
    setProfile([](ProfileSettings& p) { p.fireTime = 77; });
    const WriteOutcome outcome = writer.WriteAllSettings();
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_FALSE(outcome.reachedMouse);
    EXPECT_TRUE(outcome.failedSave.ok());
    EXPECT_TRUE(state.settingsWriteFailed);
    EXPECT_EQ(saved("Config1", u"FIRE_TIME"), "77");
    EXPECT_EQ(saved("Config6", u"FIRE_TIME"), "5");
    EXPECT_EQ(pointer.speedWrites(), std::vector<int>{8});
    EXPECT_FALSE(state.armed);
    EXPECT_EQ(state.promptButton, 6);
}

// The first write succeeds and records fire time 40 (byte 5) as the mouse's; the second is cut
// after three reports, before the fire-time report.
TEST_F(SettingsWriterTest, MouseVanishingMidWriteEndsTheReportsButNotTheWrite) {
    discover();
    setProfile([](ProfileSettings& p) { p.fireTime = 40; });
    EXPECT_TRUE(writer.WriteAllSettings().ok());
    EXPECT_FALSE(state.settingsWriteFailed);
    setProfile([](ProfileSettings& p) { p.fireTime = 99; });
    mouse.clearFeatureReports();
    mouse.unplugAfterFeatureReports(3);
    const WriteOutcome outcome = writer.WriteAllSettings();
    EXPECT_EQ(mouse.featureReports(), std::vector<Report>(kFactoryWrite.begin(), kFactoryWrite.begin() + 3));
    EXPECT_EQ(mouse.firmware().fireTime, 5) << "the mouse still holds the earlier write's fire time";
    EXPECT_FALSE(outcome.reachedMouse);
    EXPECT_EQ(saved("Config1", u"FIRE_TIME"), "99");
    EXPECT_EQ(saved("Config6", u"FIRE_TIME"), "40") << "what the mouse holds";
    EXPECT_TRUE(state.settingsWriteFailed);
    EXPECT_FALSE(state.armed);
    EXPECT_EQ(state.promptButton, 6);
    EXPECT_EQ(window.invalidations, 3) << "two writes, and the status line's change to the failure";
}

// FactoryReset runs its two follow-ups in order, macros first, then the full write of the factory
// profile obtained from writeAllSettingsFollowUp.
TEST_F(SettingsWriterTest, FactoryResetEndsWithTheFullWriteOfTheFactoryProfile) {
    discover();
    state.settings.buttonFunction[1] = 40;
    std::vector<std::string> order;
    config.FactoryReset({[&] { order.push_back("macros"); },
                         [&, write = writer.writeAllSettingsFollowUp()] {
                             order.push_back("write");
                             write();
                         }});
    EXPECT_EQ(order, (std::vector<std::string>{"macros", "write"}));
    EXPECT_EQ(mouse.featureReports(), kFactoryWrite);
    const auto fw = mouse.firmware();
    // The mouse now holds the factory profile: button 6 host-executed (31), button 9's own code,
    // DPI step 1 at index 0 and fire time 6.
    EXPECT_EQ(fw.buttonCode[6], 31);
    EXPECT_EQ(fw.buttonCode[9], 9);
    EXPECT_EQ(fw.dpiStep[0], 1);
    EXPECT_EQ(fw.fireTime, 6);
    EXPECT_EQ(state.promptButton, 6);
    EXPECT_EQ(saved("Config6", u"K7"), "13");
}

// encodeCommandReport zero-fills the whole buffer, then writes report id 7, the command and two
// argument bytes; a buffer under four bytes is refused and left untouched.
TEST(CommandReportTest, BuildsIntoAZeroFilledBufferOfAnyLengthFromFourBytes) {
    std::vector<std::uint8_t> report(64, 0xEE);
    ASSERT_TRUE(encodeCommandReport(report, DeviceCommand::ButtonAssignment, 5, 0x1F));
    std::vector<std::uint8_t> expected(64, 0);
    expected[0] = 7, expected[1] = 0x10, expected[2] = 5, expected[3] = 0x1F;
    EXPECT_EQ(report, expected);

    std::vector<std::uint8_t> four(4);
    EXPECT_TRUE(encodeCommandReport(four, DeviceCommand::HostExit, 0, 0));
    EXPECT_EQ(four, (std::vector<std::uint8_t>{7, 0x20, 0, 0}));

    std::vector<std::uint8_t> tooShort(3, 0xEE);
    EXPECT_FALSE(encodeCommandReport(tooShort, DeviceCommand::FireTime, 6, 0));
    EXPECT_EQ(tooShort, std::vector<std::uint8_t>(3, 0xEE));
}

// SendCommand does nothing on a closed link, sends reports of the link's stated feature length,
// and skips a length under four.
TEST(CommandReportTest, SendCommandUsesTheStatedLengthAndSkipsAClosedOrTooShortCollection) {
    platform::VirtualMouse mouse;
    DeviceLink link;
    SendCommand(link, DeviceCommand::HostExit, 0, 0); // closed: nothing happens
    ASSERT_TRUE(DiscoverMouse(mouse, link));
    SendCommand(link, DeviceCommand::HostExit, 0, 0);
    SendCommand(link, DeviceCommand::DpiAndLight, 1, dpiAndLightByte(2, 0));
    EXPECT_EQ(mouse.featureReports(),
              (std::vector<test::Report>{test::commandReport(0x20, 0, 0), test::commandReport(0x09, 1, 0xA0)}));
    EXPECT_TRUE(mouse.firmware().hostExited);

    // Shrinking the stated length to 3 makes the next command too short to encode, so no third
    // report appears.
    DeviceLink::Side side = link.writeSide();
    side.caps.featureReportByteLength = 3;
    link.setWriteSide(side);
    SendCommand(link, DeviceCommand::HostExit, 0, 0);
    EXPECT_EQ(mouse.featureReports().size(), 2u);
}

} // namespace
} // namespace zeb
