#pragma once

// Which desktop the driver runs on, and so which backends it takes: read once at start-up from
// XDG_CURRENT_DESKTOP, with the session's kind as the start-up has already decided it.

#include "platform/api/pointer_settings.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zeb::platform {

struct DesktopSession {
    std::string currentDesktop; // XDG_CURRENT_DESKTOP: names separated by ':', e.g. "ubuntu:GNOME"
    bool wayland = false;       // a Wayland session, where no program may take the whole keyboard

    static DesktopSession fromEnvironment(bool waylandSession);

    // One of the names in currentDesktop, compared without case.
    bool isDesktop(std::string_view name) const;
};

enum class PointerBackend {
    X11,           // the X server's pointer acceleration
    GnomeSettings, // GNOME's mouse speed (on Wayland and on X11, where GNOME applies it too)
    KWin,          // KDE Plasma on Wayland: KWin's input devices
};

PointerBackend choosePointerBackend(const DesktopSession& session);
std::unique_ptr<PointerSettings> makePointerSettings(PointerBackend backend);

// Whether the backend's desktop keeps the speed across sessions (GNOME, KWin), so that a driver killed
// before its close routine would leave the desktop's speed changed for good.
bool keepsSpeedAcrossSessions(PointerBackend backend);

// The pointer settings of a starting driver: where the desktop keeps the speed across sessions, its own
// value is remembered in the user's `stateFolder` until it is put back (remembered_pointer_speed.h), and a
// value an earlier run could not put back goes back now; an older version's file of the user's in
// `configFolder` is moved there first. Without a state folder (empty) nothing is remembered. Call once per
// user, from the only driver that runs.
std::unique_ptr<PointerSettings> makeDriverPointerSettings(PointerBackend backend,
                                                           const std::filesystem::path& stateFolder,
                                                           const std::filesystem::path& configFolder = {});

} // namespace zeb::platform
