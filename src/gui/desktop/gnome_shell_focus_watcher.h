#pragma once

// FocusWatcher on GNOME's Wayland session, for every window mutter manages: GNOME tells no other program
// which native Wayland window has the focus, so the driver's own GNOME Shell extension (focus@org.zeb.GMouse,
// resources/gnome-shell) calls this object on the driver's bus name at kReportPath, interface
// kReportInterface:
//   WindowFocused(appId, wmClass, pid, xClient)   a window got the focus; all empty, 0 and false: none has it
// where appId is the GTK or sandbox application id, wmClass the WM class. A native window is named by its
// app id (as KWin's resource class) and its WM class (as the instance); its pid leads to the executable.
//
// Only gnome-shell itself may report: the caller must own org.gnome.Shell and be the process that listens
// on the Wayland display's socket (another client can take the name with replace, never the compositor's
// socket). Anyone else gets an AccessDenied error and nothing switches.
//
// XWayland's watcher of the X clients (`xwayland`, _NET_ACTIVE_WINDOW) is run by this one: it keeps serving
// while the extension does not run. Once the extension reports, XWayland's None (a native window took the
// focus) is left to the extension, and the extension's X clients are left to XWayland, which names them by
// both parts of WM_CLASS; so each focus change is reported once.
//
// Threads: the object lives on the window thread, where QtDBus delivers the reports; start(), stop() and
// setExtensionRunning() run there. XWayland's watcher calls its listener from its own thread.

#include "platform/api/focus_watcher.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeb::gui {

class GnomeShellFocusWatcher : public QObject, protected QDBusContext, public platform::FocusWatcher {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zeb.GMouse.ShellFocus1")

public:
    static constexpr const char* kReportPath = "/org/zeb/GMouse/ShellFocus";
    static constexpr const char* kReportInterface = "org.zeb.GMouse.ShellFocus1";
    // The pid of the compositor; nothing while it cannot be told.
    using CompositorPid = std::function<std::optional<std::int64_t>()>;

    // `xwayland` may be null (no X display). `bus`: the connection that owns the driver's bus name; tests give
    // a private bus. `compositorPid` by default asks the Wayland display's socket (XDG_RUNTIME_DIR,
    // WAYLAND_DISPLAY).
    explicit GnomeShellFocusWatcher(platform::FocusWatcher* xwayland,
                                    QDBusConnection bus = QDBusConnection::sessionBus(),
                                    CompositorPid compositorPid = {}, QObject* parent = nullptr);
    ~GnomeShellFocusWatcher() override;
    GnomeShellFocusWatcher(const GnomeShellFocusWatcher&) = delete;
    GnomeShellFocusWatcher& operator=(const GnomeShellFocusWatcher&) = delete;

    bool start(Listener listener, std::string* why) override;
    void stop() override;
    // XWayland's windows: the extension reports only the focus.
    std::vector<platform::FocusedWindow> openWindows() const override;

    // What the shell says of the extension (its state 1, running, or any other); a report from it counts as
    // running too.
    void setExtensionRunning(bool running);
    bool extensionRunning() const { return extensionRunning_; }

public Q_SLOTS:
    Q_SCRIPTABLE void WindowFocused(const QString& appId, const QString& wmClass, int pid, bool xClient);

private:
    // Whether the call being delivered comes from gnome-shell; answers it with an error when not.
    bool fromShell();

    platform::FocusWatcher* xwayland_;
    QDBusConnection bus_;
    CompositorPid compositorPid_;
    Listener listener_;
    bool started_ = false;
    bool xwaylandRunning_ = false;
    std::optional<std::int64_t> compositor_; // asked once it answers
    // Read by XWayland's listener on its thread.
    std::atomic<bool> extensionRunning_{false};
};

} // namespace zeb::gui
