#pragma once

// Notices on the desktop through its notification server (org.freedesktop.Notifications on the session
// bus), each replacing the one before it, so a row of them leaves one on the screen.
//
// Every call is asynchronous: a server that is slow, missing or failing never holds up the caller. While a
// Notify call is unanswered, a newer notice waits (only the newest), and goes out with the id that answer
// brings, so it replaces rather than stacks. A call that fails is not tried again; the next notice tries
// afresh.
//
// Lives on the window thread; nothing here is reached from the driver's reader or executor threads.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace zeb::gui {

struct DesktopNotice {
    QString appName;
    QString summary;
    bool routine = true; // low urgency and a short expiry; otherwise normal urgency, the server's expiry
};

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // What the notices carry besides their text: the icon's name and the desktop entry (without .desktop)
    // by which desktops group and filter them.
    DesktopNotifications(QDBusConnection bus, QString iconName, QString desktopEntry, QObject* parent = nullptr);

    void show(const DesktopNotice& notice);

    // How long a routine notice stays, in ms.
    static constexpr int kRoutineExpiryMs = 3000;
    // How long a Notify call may go unanswered, in ms.
    static constexpr int kCallTimeoutMs = 2000;

private:
    void send(const DesktopNotice& notice);
    void answered(QDBusPendingCallWatcher* call);

    QDBusConnection bus_;
    QString iconName_;
    QString desktopEntry_;
    quint32 lastId_ = 0; // the server's id of the notice last shown; 0: none to replace
    bool calling_ = false;
    std::optional<DesktopNotice> waiting_;
};

} // namespace zeb::gui
