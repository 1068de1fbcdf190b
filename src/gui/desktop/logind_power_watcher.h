#pragma once

// Power events from systemd-logind: its PrepareForSleep(bool) signal on the system bus, true before the
// machine sleeps and false after it has woken up. Delivered on the thread the watcher lives on.

#include "platform/api/power_watcher.h"

#include <QDBusConnection>
#include <QObject>

namespace zeb::gui {

class LogindPowerWatcher : public QObject, public platform::PowerWatcher {
    Q_OBJECT
public:
    // `bus` is the system bus for the program; tests give a private bus.
    explicit LogindPowerWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LogindPowerWatcher() override;

    bool start(Listener listener) override;
    void stop() override;

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);

private:
    QDBusConnection bus_;
    Listener listener_;
    bool connected_ = false;
};

} // namespace zeb::gui
