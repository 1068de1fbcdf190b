/*
 * Picks how the driver changes the pointer speed from the desktops named in XDG_CURRENT_DESKTOP
 * and from whether the session is Wayland, then builds the matching PointerSettings.
 * choosePointerBackend maps the session to a backend, and makePointerSettings builds that backend.
 * makeDriverPointerSettings wraps GNOME and KWin backends in a RememberedPointerSpeed kept in the
 * state folder. Before that, it moves an older version's file there from the config folder, and it
 * puts back any leftover speed before returning.
 */
#include "platform/linux/desktop_choice.h"

#include "platform/linux/gsettings_pointer_settings.h"
#include "platform/linux/kwin_pointer_settings.h"
#include "platform/linux/remembered_pointer_speed.h"
#include "platform/linux/x11_pointer_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ranges>

namespace zeb::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty list, so no desktop name matches and the backend falls to
    // X11.
    return value ? value : "";
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // ASCII-only folding, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

DesktopSession DesktopSession::fromEnvironment(bool waylandSession) {
    return {environment("XDG_CURRENT_DESKTOP"), waylandSession};
}

bool DesktopSession::isDesktop(std::string_view name) const {
    // "ubuntu:GNOME" splits into "ubuntu" and "GNOME", so isDesktop("gnome") is true. Names of
    // different lengths never match.
    for (const auto part : std::views::split(std::string_view(currentDesktop), ':'))
        if (equalIgnoringCase(std::string_view(part.begin(), part.end()), name))
            return true;
    return false;
}

PointerBackend choosePointerBackend(const DesktopSession& session) {
    // GNOME is checked first, so a list naming both GNOME and KDE gets GnomeSettings.
    if (session.isDesktop("GNOME"))
        return PointerBackend::GnomeSettings;
    // KWin offers its input devices on D-Bus only as a Wayland compositor; on X11 the X server has them.
    if (session.isDesktop("KDE") && session.wayland)
        return PointerBackend::KWin;
    return PointerBackend::X11;
}

std::unique_ptr<PointerSettings> makePointerSettings(PointerBackend backend) {
    switch (backend) {
    case PointerBackend::GnomeSettings:
        return std::make_unique<GSettingsPointerSettings>();
    case PointerBackend::KWin:
        return std::make_unique<KWinPointerSettings>();
    case PointerBackend::X11:
        break;
    }
    // X11, and any value outside the enum, fall through to here.
    return std::make_unique<X11PointerSettings>();
}

bool keepsSpeedAcrossSessions(PointerBackend backend) {
    return backend == PointerBackend::GnomeSettings || backend == PointerBackend::KWin;
}

std::unique_ptr<PointerSettings> makeDriverPointerSettings(PointerBackend backend,
                                                           const std::filesystem::path& stateFolder,
                                                           const std::filesystem::path& configFolder) {
    if (!keepsSpeedAcrossSessions(backend) || stateFolder.empty())
        return makePointerSettings(backend);
    // A failed move is only reported; remembering still goes on in the state folder.
    if (!configFolder.empty() && !moveOldRememberedSpeed(configFolder, stateFolder))
        std::fprintf(stderr, "ZEB_GMouse: cannot move %s into %s\n",
                     (configFolder / kOldRememberedSpeedFileName).c_str(), stateFolder.c_str());
    auto remembered = std::make_unique<RememberedPointerSpeed>(
        makePointerSettings(backend), backend == PointerBackend::KWin ? "KWin" : "GNOME", stateFolder);
    // Runs before the object is handed out, so an earlier run's value is restored before this
    // driver changes the speed.
    remembered->putBackLeftover();
    return remembered;
}

} // namespace zeb::platform
