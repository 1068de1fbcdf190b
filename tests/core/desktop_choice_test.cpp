// The backends chosen from the session's environment.

#include "platform/linux/desktop_choice.h"

#include <gtest/gtest.h>

namespace zeb::platform {
namespace {

TEST(DesktopChoiceTest, PointerBackendFollowsTheDesktopAndTheSession) {
    struct Case {
        DesktopSession session;
        PointerBackend backend;
        bool wayland;
    };
    const Case cases[] = {
        {{"GNOME", "wayland", true}, PointerBackend::GnomeSettings, true},
        {{"ubuntu:GNOME", "x11", false}, PointerBackend::GnomeSettings, false}, // GNOME applies it on X11 too
        {{"gnome-classic:gnome", "", false}, PointerBackend::GnomeSettings, false},
        {{"KDE", "wayland", true}, PointerBackend::KWin, true},
        {{"KDE", "", true}, PointerBackend::KWin, true},        // no session type: the Wayland display
        {{"KDE", "x11", false}, PointerBackend::X11, false},    // KWin offers no devices on X11
        {{"KDE", "x11", true}, PointerBackend::X11, false},     // a nested compositor in an X session
        {{"KDEX", "wayland", true}, PointerBackend::X11, true}, // whole names only
        {{"XFCE", "x11", false}, PointerBackend::X11, false},
        {{"sway", "wayland", true}, PointerBackend::X11, true}, // no desktop-wide setting to take
        {{"", "tty", false}, PointerBackend::X11, false},
        {{"", "tty", true}, PointerBackend::X11, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePointerBackend(c.session), c.backend)
            << c.session.currentDesktop << "/" << c.session.sessionType;
        EXPECT_EQ(c.session.wayland(), c.wayland) << c.session.currentDesktop << "/" << c.session.sessionType;
    }
}

} // namespace
} // namespace zeb::platform
