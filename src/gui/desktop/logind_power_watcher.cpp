#include "gui/desktop/logind_power_watcher.h"

namespace zeb::gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

} // namespace

LogindPowerWatcher::LogindPowerWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

LogindPowerWatcher::~LogindPowerWatcher() {
    stop();
}

bool LogindPowerWatcher::start(Listener listener) {
    listener_ = std::move(listener);
    if (connected_)
        return true;
    if (!bus_.isConnected())
        return false;
    // Only signals from the owner of logind's name count: any client of the bus may send a signal with
    // this path and interface. Qt follows the name to its current owner, also when logind starts later.
    connected_ = bus_.connect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
    return connected_;
}

void LogindPowerWatcher::stop() {
    if (connected_)
        bus_.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
    connected_ = false;
    listener_ = {};
}

void LogindPowerWatcher::onPrepareForSleep(bool goingToSleep) {
    if (listener_)
        listener_(goingToSleep);
}

} // namespace zeb::gui
