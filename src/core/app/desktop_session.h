#pragma once

// Which kind of desktop session the driver runs in, and the input backend that reaches its applications.
//
// On an X11 session XTEST reaches every application. On a Wayland session it reaches only the X
// applications (through XWayland); keys injected through the kernel's uinput reach all of them, but only
// where the user may open /dev/uinput. There the driver falls back to XTEST and tells the user once, at
// start-up, what that means and which rule grants the access.

#include "core/settings/app_state.h"
#include "platform/api/input_synthesizer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zeb {

enum class SessionKind : std::uint8_t { X11, Wayland, Unknown };

// The session's variables, empty when unset.
struct SessionEnvironment {
    std::string sessionType;    // XDG_SESSION_TYPE, set by the login manager: "x11", "wayland", "tty", ...
    std::string waylandDisplay; // WAYLAND_DISPLAY, set inside a Wayland session
    std::string display;        // DISPLAY, set where an X server (or XWayland) is reachable
    std::string qtPlatform;     // QT_QPA_PLATFORM: the user's own choice of window system
};

// XDG_SESSION_TYPE decides when it says "x11" or "wayland"; otherwise a Wayland display makes a Wayland
// session and an X display alone an X11 one.
SessionKind detectSession(const SessionEnvironment& environment);

// The window system the window should use, when it is not the toolkit's own choice. On a Wayland session
// that is XWayland ("xcb"): a native Wayland window can neither learn nor choose its place on the screen,
// so the function pop-ups and the warning, placed in screen pixels under the cells they belong to, would
// open wherever the compositor puts them. None where the user chose a platform or no X server is reachable.
std::optional<std::string> windowPlatformFor(SessionKind session, const SessionEnvironment& environment);

// Reads the environment: call it before threads start.
SessionEnvironment currentSessionEnvironment();

// A variable the driver sets for its own toolkit's start (the window system, how it repaints) and takes
// back once the toolkit has read it, so that programs the driver starts later (a terminal, a calculator)
// see the session's own value, or none. With `overrideUser` false a value the user set stays and nothing
// is changed. Make it before any thread starts; taking it back only replaces or removes the variable's
// entry (the environment never grows or moves then), so the toolkit's threads may already run.
class ToolkitVariable {
public:
    ToolkitVariable(std::string name, const std::string& value, bool overrideUser);
    ~ToolkitVariable();
    ToolkitVariable(const ToolkitVariable&) = delete;
    ToolkitVariable& operator=(const ToolkitVariable&) = delete;

private:
    std::string name_;
    bool changed_ = false;
    std::optional<std::string> before_;
};

enum class InputBackend : std::uint8_t { XTest, Uinput };

// Makes the backends; the application passes the real ones, tests their doubles.
struct InputBackendFactory {
    // The uinput device, or null with the reason in `why`.
    std::function<std::unique_ptr<platform::InputSynthesizer>(std::string* why)> uinput;
    std::function<std::unique_ptr<platform::InputSynthesizer>()> xtest;
};

struct InputBackendChoice {
    std::unique_ptr<platform::InputSynthesizer> synthesizer;
    InputBackend backend = InputBackend::XTest;
    // Not empty: a Wayland session where uinput could not be used; why, for the user.
    std::string uinputFailure;
};

// X11 and unknown sessions: XTEST, uinput is not tried. Wayland: uinput, else XTEST with the reason.
InputBackendChoice chooseInputBackend(SessionKind session, const InputBackendFactory& factory);

// What the user is told once when a Wayland session falls back to XTEST: keys reach only X applications,
// why uinput failed, and the commands that install `ruleFile`, whose rule gives the logged-in user
// /dev/uinput. English unless `language` is 0.
std::u16string uinputFallbackMessage(Language language, const std::string& why, const std::filesystem::path& ruleFile);

} // namespace zeb
