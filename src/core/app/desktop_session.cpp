/*
 * Reads the session's variables, classifies the session, and from that kind picks the window
 * platform and the input backend. detectSession checks XDG_SESSION_TYPE first, then the display
 * variables. ToolkitVariable sets one variable in its constructor and restores or removes it in
 * its destructor. uinputFallbackMessage wraps the uinput failure reason in fixed texts and appends
 * the rule's install commands.
 */
#include "core/app/desktop_session.h"

#include "core/app/access_denied_message.h"
#include "core/text/utf8.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace zeb {

namespace {

// Unset and empty variables both give an empty string, so callers cannot tell them apart.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

constexpr std::u16string_view kEnglishHead =
    u"Key functions and macros will reach only X applications, not the other windows of this Wayland "
    u"desktop: the driver's virtual keyboard cannot be made (";
constexpr std::u16string_view kEnglishMiddle =
    u").\nThe driver's udev rule lets the user logged in at this computer open /dev/uinput. Install it, then "
    u"start the driver again:\n\n";
constexpr std::u16string_view kChineseHead =
    u"按键功能和宏只能作用于 X 应用程序，无法作用于此 Wayland 桌面的其他窗口：驱动无法创建虚拟键盘（";
constexpr std::u16string_view kChineseMiddle =
    u"）。\n驱动的 udev 规则允许在本机登录的用户打开 /dev/uinput。请安装该规则，然后重新启动驱动：\n\n";

} // namespace

SessionKind detectSession(const SessionEnvironment& environment) {
    // An explicit type wins over the display variables; "tty" or any other value falls through to
    // them.
    if (environment.sessionType == "wayland")
        return SessionKind::Wayland;
    if (environment.sessionType == "x11")
        return SessionKind::X11;
    if (!environment.waylandDisplay.empty())
        return SessionKind::Wayland;
    if (!environment.display.empty())
        return SessionKind::X11;
    return SessionKind::Unknown;
}

std::optional<std::string> windowPlatformFor(SessionKind session, const SessionEnvironment& environment) {
    // For example, Wayland with DISPLAY ":0" and no QT_QPA_PLATFORM gives "xcb"; a set
    // QT_QPA_PLATFORM or an empty DISPLAY gives none.
    if (session == SessionKind::Wayland && environment.qtPlatform.empty() && !environment.display.empty())
        return "xcb";
    return std::nullopt;
}

SessionEnvironment currentSessionEnvironment() {
    return {variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
            variable("QT_QPA_PLATFORM")};
}

ToolkitVariable::ToolkitVariable(std::string name, const std::string& value, bool overrideUser)
    : name_(std::move(name)) {
    // With overrideUser false a user's value stays and changed_ stays false, so the destructor
    // does nothing.
    if (const char* current = std::getenv(name_.c_str())) {
        if (!overrideUser)
            return;
        before_ = current;
    }
    // Only a successful setenv is recorded, so a failed one is never undone.
    changed_ = ::setenv(name_.c_str(), value.c_str(), 1) == 0;
}

ToolkitVariable::~ToolkitVariable() {
    if (!changed_)
        return;
    // before_ is set only when the variable existed, so without it the variable is removed rather
    // than restored.
    if (before_)
        ::setenv(name_.c_str(), before_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

InputBackendChoice chooseInputBackend(SessionKind session, const InputBackendFactory& factory) {
    InputBackendChoice choice;
    if (session == SessionKind::Wayland) {
        std::string why;
        choice.synthesizer = factory.uinput(&why);
        if (choice.synthesizer) {
            choice.backend = InputBackend::Uinput;
            return choice;
        }
        // An empty reason still leaves uinputFailure non-empty, which is what marks the fallback.
        choice.uinputFailure = why.empty() ? "unknown error" : why;
    }
    choice.synthesizer = factory.xtest();
    choice.backend = InputBackend::XTest;
    return choice;
}

std::u16string uinputFallbackMessage(Language language, const std::string& why, const std::filesystem::path& ruleFile) {
    // The head ends with an opening parenthesis and the middle starts with its closing one, so the
    // reason sits between them.
    std::u16string text(isEnglish(language) ? kEnglishHead : kChineseHead);
    text += utf16FromUtf8(why);
    text += isEnglish(language) ? kEnglishMiddle : kChineseMiddle;
    text += udevRuleInstallCommands(ruleFile);
    return text;
}

} // namespace zeb
