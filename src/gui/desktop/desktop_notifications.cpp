/*
 * Sends desktop notices to the freedesktop notification server over D-Bus without ever blocking.
 * show() either sends at once or, while a Notify call is unanswered, keeps only the newest notice.
 * answered() stores the id the server returns and then sends the kept notice with that id as the
 * one to replace. calling_, waiting_ and lastId_ are shared by these three, so at most one Notify
 * call is in flight at a time.
 */
#include "gui/desktop/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace zeb::gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The urgency hint's values: a byte.
constexpr uchar kLowUrgency = 0;
constexpr uchar kNormalUrgency = 1;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString iconName, QString desktopEntry, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), iconName_(std::move(iconName)), desktopEntry_(std::move(desktopEntry)) {}

void DesktopNotifications::show(const DesktopNotice& notice) {
    if (!bus_.isConnected())
        return;
    if (calling_) {
        waiting_ = notice; // an older waiting one is stale
        return;
    }
    send(notice);
}

void DesktopNotifications::send(const DesktopNotice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(notice.routine ? kLowUrgency : kNormalUrgency));
    // Notify's arguments in order: app name, the id to replace (0 makes a new one), icon, summary,
    // an empty body, no actions, hints, and an expiry where -1 leaves it to the server; a routine
    // notice after id 7 replaces 7 and lasts 3000 ms.
    call << notice.appName << lastId_ << iconName_ << notice.summary << QString() << QStringList() << hints
         << (notice.routine ? kRoutineExpiryMs : -1);
    calling_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::answered);
}

void DesktopNotifications::answered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    calling_ = false;
    const QDBusPendingReply<quint32> reply = *call;
    if (reply.isError()) {
        // No server, or it failed: nothing is tried again, and what waited goes too.
        lastId_ = 0;
        waiting_.reset();
        return;
    }
    lastId_ = reply.value();
    if (waiting_) {
        const DesktopNotice next = *waiting_;
        waiting_.reset();
        send(next);
    }
}

} // namespace zeb::gui
