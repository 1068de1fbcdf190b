// Once the driver has ended (AppState::closed, set by the close routine), the layer every flow goes through
// refuses: the full settings write (the window's Apply, the factory reset, a resume, the executor's next
// profile, a script) sends no report and sets no pointer setting, no save of config.ini or of a macro file
// writes, and the driver's messages stay unshown. Each refusal says why.

#include "core/app/messages_until_ended.h"
#include "core/app/save_failure.h"
#include "core/macros/macro_file.h"
#include "support/device_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zeb {
namespace {

using test::readBytes;
using test::writeBytes;

class DriverEndedTest : public test::DeviceFixture {
protected:
    DriverEndedTest() {
        setMacroName(macros.slots[0], u"mine");
        macros.macroCount = 1;
        // Both files differ from what the writes below would store, so any write would show.
        writeBytes(macroFile, "[Macros]\r\nmacroNum=0\r\n");
        setProfile([](ProfileSettings& s) { s.fireTime = 123; });
    }

    const std::filesystem::path macroFile = dir / "Macro_EN.dat";
    MacroSet macros;
    test::RecordingMessageSink shown;
    // As the window wires them: its messages go through the end's gate.
    MessagesUntilEnded messages{shown, state.closed};
    MacroFiles files{ini, messages, macros, &state.closed};
};

TEST_F(DriverEndedTest, NothingIsSentSavedOrSetAndEachSaySo) {
    discover();
    state.closed = true;
    const std::string configBefore = readBytes(state.configPath), macrosBefore = readBytes(macroFile);
    const bool armedBefore = state.armed;

    struct Case {
        const char* name;
        std::function<std::error_code()> write;
    };
    const Case cases[] = {
        {"full settings write",
         [&] {
             const WriteOutcome outcome = writer.WriteAllSettings();
             EXPECT_FALSE(outcome.reachedMouse);
             return outcome.failedSave.error;
         }},
        {"profile", [&] { return config.SaveProfile(state.configPath, 1).error; }},
        {"DPI level of a mouse button", [&] { return config.SaveDpiLevel(state.configPath, 1).error; }},
        {"language", [&] { return config.WriteLanguage(state.configPath, 0).error; }},
        {"current profile", [&] { return config.WriteCurrentProfile(state.configPath, 3).error; }},
        {"profile export", [&] { return config.SaveProfile(dir / "export.ini", kExchangeProfileSection).error; }},
        {"factory reset",
         [&] {
             return config.FactoryReset({{}, writer.writeAllSettingsFollowUp()}).error;
         }},
        {"macro file",
         [&] {
             std::error_code why;
             EXPECT_FALSE(files.writeMacroFile(macroFile, &why));
             return why;
         }},
        {"macro save the user asked for",
         [&] {
             EXPECT_FALSE(files.saveMacroFile(macroFile, 1));
             return driverEndedError();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), driverEndedError());
    }
    messages.showMessage(u"after the end");

    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_TRUE(pointer.speedWrites().empty());
    EXPECT_TRUE(pointer.linesWrites().empty());
    EXPECT_EQ(readBytes(state.configPath), configBefore);
    EXPECT_EQ(readBytes(macroFile), macrosBefore);
    EXPECT_FALSE(std::filesystem::exists(dir / "export.ini"));
    EXPECT_EQ(state.armed, armedBefore) << "the write left the handshake alone";
    EXPECT_EQ(window.invalidations, 0);
    EXPECT_TRUE(shown.messages().empty()) << "after the end nobody is told of anything";
}

// The same driver before its end: the writes reach the mouse, the desktop, the files and the user, so the
// refusals above come from the end alone.
TEST_F(DriverEndedTest, BeforeTheEndTheSameWritesGoThrough) {
    discover();
    EXPECT_TRUE(writer.WriteAllSettings().ok());
    EXPECT_FALSE(mouse.featureReports().empty());
    EXPECT_FALSE(pointer.speedWrites().empty());
    EXPECT_EQ(ini.getString(u"Config1", u"FIRE_TIME", u"", 8, state.configPath), u"123");
    EXPECT_TRUE(files.writeMacroFile(macroFile));
    EXPECT_NE(readBytes(macroFile), "[Macros]\r\nmacroNum=0\r\n");
    messages.showMessage(u"still running");
    EXPECT_EQ(shown.messages(), std::vector<std::u16string>{u"still running"});
}

} // namespace
} // namespace zeb
