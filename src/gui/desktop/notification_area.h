#pragma once

// The driver's icon in the notification area, which it hides into to keep working in the background.
// Hiding adds the icon, minimises and hides the window; a click or double click on the icon, or Show Window
// in its menu, shows the window again and removes the icon.
//
// A desktop without a notification area would leave a hidden window unreachable: there hiding only
// minimises the window, and no icon is added. The notification area may come later than the driver (a
// login that starts the driver before the panel, a panel restarted) and may go while the window is hidden
// in it, so which one the desktop offers is followed as it changes (TrayHosts): a window minimised for
// want of one goes into the one that appears, and a window hidden in one that goes comes back.
//
// The toolkit decides once per process, at its first icon, whether its icons are StatusNotifierItems on
// the session bus or XEmbed icons; on X11 it asks whether a StatusNotifierWatcher with a panel is there. So the first
// icon is made only once a notification area is there, and from then on only the kind chosen counts.
//
// The icon's menu: on an XEmbed tray the owner-drawn tray menu, shown at the cursor on a right click. A
// D-Bus tray draws the menu itself, so there the same entries are exported as the item's menu
// (com.canonical.dbusmenu), in the language of the tray menu; an entry chosen there runs the owner-drawn
// entry's command. A host that asks the item for its context menu instead gets the owner-drawn menu.
//
// Lives on the window thread, as the window does.

#include "gui/desktop/tray_hosts.h"
#include "gui/skin/zeb_menu.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

namespace zeb::gui {

class NotificationArea : public QObject {
    Q_OBJECT
public:
    NotificationArea(QWidget& window, CZebMenu& trayMenu, const QIcon& icon, QObject* parent = nullptr);
    ~NotificationArea() override;

    void setTip(const QString& tip);

    void HideToTray();
    // A start that goes straight to the background: the icon, and the window never shown; where no
    // notification area is there yet, minimised until one comes, as HideToTray does.
    void startHidden();
    void ShowFromTray();
    void RemoveTrayIcon();

    // Takes the entries of the tray menu attached now (after every attach: a language switch) into the
    // menu a D-Bus tray shows.
    void updateMenu();

    bool iconShown() const { return icon_ && icon_->isVisible(); }
    // The toolkit's icon; the first call makes it (and so makes the toolkit choose its kind of icon).
    QSystemTrayIcon& icon();
    // The menu exported to a D-Bus tray.
    const QMenu& exportedMenu() const { return exportedMenu_; }

Q_SIGNALS:
    // The tray menu is about to open, owner-drawn or on a D-Bus tray: its check marks may be read again
    // (then updateMenu()).
    void menuAboutToShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether an icon shown now would reach a notification area.
    bool trayUsable() const;
    void onHostsChanged();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void runTrayEntry(int index);

    QPointer<QWidget> window_;
    CZebMenu& trayMenu_;
    QIcon image_;
    QString tip_;
    TrayHosts hosts_;
    QMenu exportedMenu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool minimisedForWantOfTray_ = false;
};

} // namespace zeb::gui
