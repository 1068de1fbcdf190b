#pragma once

// FocusWatcher on KDE Plasma's Wayland session, for every window KWin manages (native Wayland windows and
// XWayland's X clients alike): KWin tells no other program which window is active, but it runs scripts
// that may. start() writes a small KWin script into a private folder (XDG_RUNTIME_DIR, mode 0700, the
// file 0600), has KWin load it (org.kde.KWin /Scripting, org.kde.kwin.Scripting.loadScript under the
// plugin name kPluginName) and run it (org.kde.kwin.Script.run on /Scripting/Script<id> in KWin 6, /<id>
// in KWin 5). The script calls back this process's own connection (its unique name, so that nothing
// depends on the driver's service name being taken yet) at kReportPath, interface kReportInterface:
//   Activated(resourceClass, resourceName, pid)  a window got the focus; all empty and "0": none has it
//   Opened(resourceClass, resourceName, pid)     an application window is open (each one at load, then
//                                                each new one)
//   Closed(resourceClass, resourceName, pid)     one of those closed, with the names it was opened with
// all strings (the pid too: KWin turns script numbers into D-Bus integers or doubles as it pleases). The
// resource class is the Wayland app id (the desktop file name) or the X window's WM_CLASS class, the
// resource name the executable's name or WM_CLASS instance. Only the peer that answered loadScript (the
// owner of org.kde.KWin) may report; anyone else gets an AccessDenied error and changes nothing.
//
// A script a driver killed earlier left loaded is unloaded before the load (KWin refuses a second script
// under one plugin name). stop() only sends unloadScript without waiting for an answer and unregisters the
// object: a KWin that has gone (a Wayland logout ends it before the driver) answers nothing, and from the
// process's exit hook, after the display died, nothing may wait. The script's file is removed once KWin
// has run it, or at the latest by stop().
//
// Threads: the object lives on the driver's thread (the window thread), where QtDBus delivers the
// reports and the replies; start(), stop() and the listener run there. openWindows() from any thread.

#include "platform/api/focus_watcher.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QDBusPendingCallWatcher;

namespace zeb::gui {

class KWinFocusWatcher : public QObject, protected QDBusContext, public platform::FocusWatcher {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zeb.GMouse.Focus1")

public:
    static constexpr const char* kPluginName = "zeb-gmouse-focus";
    static constexpr const char* kReportPath = "/org/zeb/GMouse/Focus";
    static constexpr const char* kReportInterface = "org.zeb.GMouse.Focus1";

    // `bus` is the session bus for the program; tests give a private bus.
    explicit KWinFocusWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~KWinFocusWatcher() override;
    KWinFocusWatcher(const KWinFocusWatcher&) = delete;
    KWinFocusWatcher& operator=(const KWinFocusWatcher&) = delete;

    // Checks what can be checked at once (the bus, KWin on it, the report object, the script's file) and
    // asks KWin to load and run the script; what KWin answers later, a refusal included, is written to
    // stderr. A running watcher is stopped first.
    bool start(Listener listener, std::string* why) override;
    void stop() override;
    std::vector<platform::FocusedWindow> openWindows() const override;

    // The script KWin runs, reporting to the bus name `reportTo`.
    static QString scriptText(const QString& reportTo);

public Q_SLOTS:
    // Called by the script (see above); exported as scriptable slots only.
    Q_SCRIPTABLE void Activated(const QString& resourceClass, const QString& resourceName, const QString& pid);
    Q_SCRIPTABLE void Opened(const QString& resourceClass, const QString& resourceName, const QString& pid);
    Q_SCRIPTABLE void Closed(const QString& resourceClass, const QString& resourceName, const QString& pid);

private:
    // Whether the call being delivered comes from the KWin that loaded the script; answers it with an
    // error when not.
    bool fromKWin();
    void onLoaded(QDBusPendingCallWatcher* call, std::uint64_t run);
    void runScript(int id, bool kwin6Path, std::uint64_t run);
    void scriptFailed(const QString& what);
    static platform::FocusedWindow windowOf(const QString& resourceClass, const QString& resourceName,
                                            const QString& pid);

    QDBusConnection bus_;
    Listener listener_;
    bool started_ = false;
    // Counts the starts: an answer that belongs to an earlier start is dropped.
    std::uint64_t run_ = 0;
    // The unique name of the KWin that loaded the script; empty until it has answered.
    QString kwin_;
    std::unique_ptr<QTemporaryDir> scriptDir_;
    mutable std::mutex openMutex_;
    std::vector<platform::FocusedWindow> open_; // under openMutex_
};

} // namespace zeb::gui
