#pragma once

// Which notification areas the desktop offers now, and word when that changes: a StatusNotifierWatcher
// owning its name on the session bus with a panel (a StatusNotifierHost) registered with it (KDE Plasma,
// GNOME's AppIndicator support, most panels of today), and an XEmbed tray manager owning the
// _NET_SYSTEM_TRAY_Sn selection of the X screen (older panels, trayer, Plasma's proxy). Both are followed
// by events only: the bus's name-owner signals, and the X server's selection-owner notices (XFixes), which
// it sends when the selection is taken, given up, or its owner's window or connection goes. A watcher
// without a panel shows nothing, and the toolkit does not count it (a watcher takes its name a moment
// before the panel registers), so the watcher's own word on panels counts too: its
// IsStatusNotifierHostRegistered, read when it comes and whenever it says a panel came or went. Nothing is
// polled, so a desktop whose panel never changes costs no wake-up.
//
// Lives on the window thread; the X side is inert where the window system is not X11 (or XWayland).

#include <QAbstractNativeEventFilter>
#include <QDBusServiceWatcher>
#include <QObject>

namespace zeb::gui {

class TrayHosts : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayHosts(QObject* parent = nullptr);
    ~TrayHosts() override;

    // A StatusNotifierWatcher is there and has a panel registered.
    bool statusNotifierHost() const { return statusNotifierHost_; }
    bool xembedManager() const { return xembedManager_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // A notification area appeared or went.
    void changed();

private Q_SLOTS:
    void readStatusNotifierHost();

private:
    void setStatusNotifierHost(bool present);
    void watchXEmbedSelection();

    QDBusServiceWatcher busWatch_;
    bool statusNotifierHost_ = false;
    quint64 hostReads_ = 0; // answers to older reads are stale
    bool xembedManager_ = false;
    unsigned long selection_ = 0; // the _NET_SYSTEM_TRAY_Sn atom; 0 without X
    int xfixesEventBase_ = -1;
};

} // namespace zeb::gui
