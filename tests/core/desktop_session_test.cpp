// The session the driver runs in and the input backend it takes there: X11 keeps XTEST without trying
// uinput; Wayland takes uinput and, where /dev/uinput cannot be opened, falls back to XTEST with the reason
// for the one message the user gets.

#include "core/app/desktop_session.h"
#include "platform/fake/recording_input_synthesizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace zeb {
namespace {

struct SessionCase {
    const char* name;
    SessionEnvironment environment;
    SessionKind expected;
};

class DetectSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(DetectSession, FromTheSessionVariables) {
    EXPECT_EQ(detectSession(GetParam().environment), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectSession,
    ::testing::Values(
        SessionCase{"GnomeWayland", {"wayland", "wayland-0", ":0", ""}, SessionKind::Wayland},
        SessionCase{"X11Session", {"x11", "", ":0", ""}, SessionKind::X11},
        // A nested compositor started from an X11 session leaves the session an X11 one.
        SessionCase{"NestedCompositorInX11", {"x11", "wayland-1", ":0", ""}, SessionKind::X11},
        // A login manager that sets no type: the displays decide, Wayland first (XWayland sets DISPLAY too).
        SessionCase{"NoTypeWithWaylandDisplay", {"", "wayland-0", ":0", ""}, SessionKind::Wayland},
        SessionCase{"NoTypeXOnly", {"", "", ":1", ""}, SessionKind::X11},
        // ssh -X from a text console: XDG_SESSION_TYPE=tty, the forwarded X display.
        SessionCase{"TtyWithForwardedX", {"tty", "", "localhost:10.0", ""}, SessionKind::X11},
        SessionCase{"Nothing", {"", "", "", ""}, SessionKind::Unknown}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

struct PlatformCase {
    const char* name;
    SessionKind session;
    SessionEnvironment environment;
    const char* expected; // null: the toolkit's own choice
};

class WindowPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(WindowPlatform, WaylandSessionsRunTheWindowThroughXWayland) {
    const std::optional<std::string> platform = windowPlatformFor(GetParam().session, GetParam().environment);
    if (GetParam().expected)
        EXPECT_EQ(platform, std::string(GetParam().expected));
    else
        EXPECT_EQ(platform, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlatform,
    ::testing::Values(PlatformCase{"Wayland", SessionKind::Wayland, {"wayland", "wayland-0", ":0", ""}, "xcb"},
                      // The user's own QT_QPA_PLATFORM=wayland is kept.
                      PlatformCase{
                          "UserChoice", SessionKind::Wayland, {"wayland", "wayland-0", ":0", "wayland"}, nullptr},
                      // No XWayland: native Wayland is all there is.
                      PlatformCase{"NoXWayland", SessionKind::Wayland, {"wayland", "wayland-0", "", ""}, nullptr},
                      PlatformCase{"X11", SessionKind::X11, {"x11", "", ":0", ""}, nullptr}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

// Factories that count their calls; uinput fails with `uinputError` when it is not empty.
struct Backends {
    std::string uinputError;
    int uinputCalls = 0;
    int xtestCalls = 0;
    platform::InputSynthesizer* made = nullptr;

    InputBackendFactory factory() {
        return {[this](std::string* why) -> std::unique_ptr<platform::InputSynthesizer> {
                    ++uinputCalls;
                    if (!uinputError.empty()) {
                        *why = uinputError;
                        return nullptr;
                    }
                    return remember(std::make_unique<platform::RecordingInputSynthesizer>());
                },
                [this] {
                    ++xtestCalls;
                    return remember(std::make_unique<platform::RecordingInputSynthesizer>());
                }};
    }
    std::unique_ptr<platform::InputSynthesizer> remember(std::unique_ptr<platform::InputSynthesizer> s) {
        made = s.get();
        return s;
    }
};

TEST(ChooseInputBackend, X11AndUnknownSessionsKeepXTestAndNeverOpenUinput) {
    for (const SessionKind session : {SessionKind::X11, SessionKind::Unknown}) {
        Backends backends;
        const InputBackendChoice choice = chooseInputBackend(session, backends.factory());
        EXPECT_EQ(choice.backend, InputBackend::XTest);
        EXPECT_EQ(backends.uinputCalls, 0);
        EXPECT_EQ(choice.synthesizer.get(), backends.made);
        EXPECT_TRUE(choice.uinputFailure.empty());
    }
}

TEST(ChooseInputBackend, WaylandTakesUinputWhenItOpens) {
    Backends backends;
    const InputBackendChoice choice = chooseInputBackend(SessionKind::Wayland, backends.factory());
    EXPECT_EQ(choice.backend, InputBackend::Uinput);
    EXPECT_EQ(backends.xtestCalls, 0);
    ASSERT_NE(choice.synthesizer, nullptr);
    EXPECT_EQ(choice.synthesizer.get(), backends.made);
    EXPECT_TRUE(choice.uinputFailure.empty());
}

TEST(ChooseInputBackend, WaylandWithoutUinputFallsBackToXTestAndSaysWhy) {
    Backends backends{"Permission denied"};
    const InputBackendChoice choice = chooseInputBackend(SessionKind::Wayland, backends.factory());
    EXPECT_EQ(choice.backend, InputBackend::XTest);
    EXPECT_EQ(backends.uinputCalls, 1);
    EXPECT_EQ(choice.synthesizer.get(), backends.made);
    EXPECT_EQ(choice.uinputFailure, "Permission denied");

    // A factory that fails without a reason still leaves something to tell the user.
    Backends silent;
    silent.uinputError = "";
    InputBackendFactory factory = silent.factory();
    factory.uinput = [](std::string*) { return nullptr; };
    EXPECT_FALSE(chooseInputBackend(SessionKind::Wayland, factory).uinputFailure.empty());
}

TEST(UinputFallbackMessage, NamesTheLimitTheReasonAndTheRuleInEachLanguage) {
    const std::filesystem::path rule = "/opt/my tools/share/ZEB_GMouse/70-zeb-gmouse.rules";
    const std::u16string english = uinputFallbackMessage(1, "Permission denied", rule);
    EXPECT_NE(english.find(u"only X applications"), std::u16string::npos);
    EXPECT_NE(english.find(u"(Permission denied)"), std::u16string::npos);
    // The path is quoted, so that pasting the command copies this file and runs nothing else.
    EXPECT_NE(english.find(u"sudo cp '/opt/my tools/share/ZEB_GMouse/70-zeb-gmouse.rules' /etc/udev/rules.d/\n"),
              std::u16string::npos);
    EXPECT_NE(english.find(u"sudo udevadm trigger"), std::u16string::npos);

    const std::u16string chinese = uinputFallbackMessage(0, "权限不够", rule);
    EXPECT_NE(chinese.find(u"只能作用于 X 应用程序"), std::u16string::npos);
    EXPECT_NE(chinese.find(u"（权限不够）"), std::u16string::npos); // a localised system error stays readable
    EXPECT_NE(chinese.find(u"sudo cp '/opt/my tools"), std::u16string::npos);
}

TEST(ToolkitVariable, ProgramsStartedLaterSeeTheSessionsOwnValue) {
    // Set for the toolkit's start, then the user's value (or its absence) is back.
    const char* name = "ZEB_TOOLKIT_VARIABLE_TEST";
    const auto value = [&]() -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    struct Case {
        std::optional<std::string> user;
        bool overrideUser;
        std::string whileSet;
    };
    const Case cases[] = {
        {std::nullopt, true, "xcb"},  // unset: set, then removed again
        {"wayland", true, "xcb"},     // the user's value is replaced for the start and put back
        {"", true, "xcb"},            // an empty value is a value, and comes back as such
        {std::nullopt, false, "xcb"}, // a default where the user said nothing
        {"0", false, "0"},            // the user's choice stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.value_or("(unset)") + (c.overrideUser ? " overridden" : " kept"));
        if (c.user)
            ::setenv(name, c.user->c_str(), 1);
        else
            ::unsetenv(name);
        {
            const ToolkitVariable variable(name, "xcb", c.overrideUser);
            EXPECT_EQ(value(), c.whileSet);
        }
        EXPECT_EQ(value(), c.user);
    }
    ::unsetenv(name);
}

} // namespace
} // namespace zeb
