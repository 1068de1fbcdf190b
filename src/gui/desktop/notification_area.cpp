#include "gui/desktop/notification_area.h"

#include <QCursor>

namespace zeb::gui {

NotificationArea::NotificationArea(QWidget& window, CZebMenu& trayMenu, const QIcon& icon, QObject* parent)
    : QObject(parent), window_(&window), trayMenu_(trayMenu), icon_(icon) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &NotificationArea::onActivated);
}

void NotificationArea::HideToTray() {
    if (!window_)
        return;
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
    case QSystemTrayIcon::Trigger:
        // A StatusNotifierItem host (KDE Plasma, GNOME's AppIndicator support) reports every click as
        // Trigger and never a double click, so a click must bring the window back there. An XEmbed tray
        // reports a single click the same way, which shows the window a click earlier than the double click.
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
