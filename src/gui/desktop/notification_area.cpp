#include "gui/desktop/notification_area.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include <optional>

namespace zeb::gui {

namespace {

enum class IconKind { StatusNotifierItem, XEmbed };

// The kind of icon the toolkit makes in this process, known once the first icon was made.
std::optional<IconKind>& toolkitIconKind() {
    static std::optional<IconKind> kind;
    return kind;
}

} // namespace

NotificationArea::NotificationArea(QWidget& window, CZebMenu& trayMenu, const QIcon& icon, QObject* parent)
    : QObject(parent), window_(&window), trayMenu_(trayMenu), image_(icon) {
    connect(&hosts_, &TrayHosts::changed, this, &NotificationArea::onHostsChanged);
    window.installEventFilter(this);
    connect(&exportedMenu_, &QMenu::aboutToShow, this, &NotificationArea::menuAboutToShow);
    updateMenu();
}

NotificationArea::~NotificationArea() = default;

bool NotificationArea::eventFilter(QObject* watched, QEvent* event) {
    // Brought back up by the user: no longer waiting for a notification area.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && !window_->isMinimized())
        minimisedForWantOfTray_ = false;
    return QObject::eventFilter(watched, event);
}

QSystemTrayIcon& NotificationArea::icon() {
    if (!icon_) {
        if (!toolkitIconKind()) {
            // The toolkit's own test, made at this first icon: off X11 it has nothing but D-Bus icons.
            const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
            toolkitIconKind() = !x11 || hosts_.statusNotifierHost() ? IconKind::StatusNotifierItem : IconKind::XEmbed;
        }
        icon_ = std::make_unique<QSystemTrayIcon>(image_);
        icon_->setToolTip(tip_);
        connect(icon_.get(), &QSystemTrayIcon::activated, this, &NotificationArea::onActivated);
        // An XEmbed icon would pop a context menu up itself, beside the owner-drawn one.
        if (toolkitIconKind() == IconKind::StatusNotifierItem)
            icon_->setContextMenu(&exportedMenu_);
    }
    return *icon_;
}

void NotificationArea::setTip(const QString& tip) {
    tip_ = tip;
    if (icon_)
        icon_->setToolTip(tip);
}

bool NotificationArea::trayUsable() const {
    if (!toolkitIconKind())
        return hosts_.statusNotifierHost() || hosts_.xembedManager();
    return *toolkitIconKind() == IconKind::StatusNotifierItem ? hosts_.statusNotifierHost() : hosts_.xembedManager();
}

void NotificationArea::HideToTray() {
    if (!window_)
        return;
    if (!trayUsable()) {
        window_->showMinimized();
        minimisedForWantOfTray_ = true;
        return;
    }
    minimisedForWantOfTray_ = false;
    icon().show();
    window_->showMinimized();
    window_->hide();
}

void NotificationArea::startHidden() {
    if (!window_)
        return;
    if (!trayUsable()) {
        HideToTray();
        return;
    }
    minimisedForWantOfTray_ = false;
    icon().show();
}

void NotificationArea::ShowFromTray() {
    minimisedForWantOfTray_ = false;
    if (window_) {
        window_->show();
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    RemoveTrayIcon();
}

void NotificationArea::RemoveTrayIcon() {
    if (icon_)
        icon_->hide();
}

void NotificationArea::onHostsChanged() {
    if (!window_)
        return;
    const bool usable = trayUsable();
    if (iconShown() && !usable) {
        // The notification area went with the window in it: back on the screen, never out of reach.
        ShowFromTray();
    } else if (usable && minimisedForWantOfTray_ && window_->isMinimized()) {
        // × found no notification area and the window is still down: it goes where × meant it to go.
        HideToTray();
    }
}

void NotificationArea::updateMenu() {
    const QMenu* shown = trayMenu_.menu();
    const QList<QAction*> entries = shown ? shown->actions() : QList<QAction*>();
    QList<QAction*> exported = exportedMenu_.actions();
    while (exported.size() > entries.size()) {
        exportedMenu_.removeAction(exported.back());
        delete exported.takeLast();
    }
    while (exported.size() < entries.size()) {
        const int index = static_cast<int>(exported.size());
        QAction* action = exportedMenu_.addAction(QString());
        connect(action, &QAction::triggered, this, [this, index] { runTrayEntry(index); });
        exported.append(action);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The owner-drawn texts carry blanks that widen their item; a panel lays its menu out itself.
        exported[i]->setText(entries[i]->text().trimmed());
        exported[i]->setSeparator(entries[i]->isSeparator());
        exported[i]->setCheckable(entries[i]->isCheckable());
        exported[i]->setChecked(entries[i]->isChecked());
    }
}

void NotificationArea::runTrayEntry(int index) {
    // The tray menu attached now: after a language switch its entries are new ones.
    const QMenu* shown = trayMenu_.menu();
    const QList<QAction*> entries = shown ? shown->actions() : QList<QAction*>();
    if (index >= entries.size())
        return;
    // Later, not now: the panel's click is still being answered on the bus, and Exit Driver takes the icon
    // (and its menu's place on the bus) away.
    QMetaObject::invokeMethod(
        this,
        [action = QPointer<QAction>(entries[index])] {
            if (action)
                action->trigger();
        },
        Qt::QueuedConnection);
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
        Q_EMIT menuAboutToShow();
        if (QMenu* menu = trayMenu_.menu())
            menu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

} // namespace zeb::gui
