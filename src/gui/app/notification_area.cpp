/*
 * Hides the window to the system tray and brings it back with one tray icon and the tray menu.
 * HideToTray shows the icon and hides the window, and ShowFromTray restores the window and hides
 * the icon, so the icon is up only while the window is hidden.
 */
#include "gui/app/notification_area.h"

#include <QCursor>

namespace zeb::gui {

NotificationArea::NotificationArea(QWidget& window, CZebMenu& trayMenu, const QIcon& icon, QObject* parent)
    : QObject(parent), window_(&window), trayMenu_(trayMenu), icon_(icon) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &NotificationArea::onActivated);
}

void NotificationArea::HideToTray() {
    if (!window_)
        return;
    // With no tray, the window is only minimized, because a hidden window would leave no icon to
    // bring it back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        window_->showMinimized();
        return;
    }
    icon_.show();
    window_->showMinimized();
    window_->hide();
}

void NotificationArea::ShowFromTray() {
    if (window_) {
        window_->show();
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    RemoveTrayIcon();
}

void NotificationArea::RemoveTrayIcon() {
    icon_.hide();
}

void NotificationArea::onActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    // A double click on the icon restores the window. A context click pops up the tray menu at the
    // cursor when the menu exists.
    case QSystemTrayIcon::DoubleClick:
        ShowFromTray();
        break;
    case QSystemTrayIcon::Context:
        if (window_)
            window_->activateWindow();
        if (QMenu* menu = trayMenu_.menu())
            menu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

} // namespace zeb::gui
