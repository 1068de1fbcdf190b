// The backends chosen from the session's environment.

#include "platform/linux/desktop_choice.h"

#include <gtest/gtest.h>

namespace zeb::platform {
namespace {

TEST(DesktopChoiceTest, PointerBackendFollowsTheDesktopAndTheSession) {
    struct Case {
        DesktopSession session;
        PointerBackend backend;
    };
    const Case cases[] = {
        {{"GNOME", true}, PointerBackend::GnomeSettings},
        {{"ubuntu:GNOME", false}, PointerBackend::GnomeSettings}, // GNOME applies it on X11 too
        {{"gnome-classic:gnome", false}, PointerBackend::GnomeSettings},
        {{"KDE", true}, PointerBackend::KWin},
        {{"KDE", false}, PointerBackend::X11}, // KWin offers no devices on X11
        {{"KDEX", true}, PointerBackend::X11}, // whole names only
        {{"XFCE", false}, PointerBackend::X11},
        {{"sway", true}, PointerBackend::X11}, // no desktop-wide setting to take
        {{"", false}, PointerBackend::X11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePointerBackend(c.session), c.backend) << c.session.currentDesktop << " " << c.session.wayland;
}

} // namespace
} // namespace zeb::platform
