#pragma once

// The driver's icon in the notification area, which it hides into to keep working in the background.
// Hiding adds the icon, minimises and hides the window; a click or double click on the icon, or Show Window
// in its menu, shows the window again and removes the icon. The icon's menu is the owner-drawn tray menu,
// shown at the cursor on a right click.
//
// A desktop without a notification area would leave a hidden window unreachable: there hiding only
// minimises the window, and no icon is added.

#include "gui/skin/zeb_menu.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace zeb::gui {

class NotificationArea : public QObject {
    Q_OBJECT
public:
    NotificationArea(QWidget& window, CZebMenu& trayMenu, const QIcon& icon, QObject* parent = nullptr);

    void setTip(const QString& tip) { icon_.setToolTip(tip); }

    void HideToTray();
    void ShowFromTray();
    void RemoveTrayIcon();

    bool iconShown() const { return icon_.isVisible(); }
    QSystemTrayIcon& icon() { return icon_; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<QWidget> window_;
    CZebMenu& trayMenu_;
    QSystemTrayIcon icon_;
};

} // namespace zeb::gui
