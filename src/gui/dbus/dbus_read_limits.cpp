#include "gui/dbus/dbus_read_limits.h"

#include <dbus/dbus.h>

#include <limits>

namespace zeb::gui {

namespace {

// Far above the largest message D-Bus allows (2^27 bytes) and any number of file descriptors a message may
// carry, yet far from overflowing libdbus's counters (a long) when added to.
constexpr long kReceiveLimitBytes = std::numeric_limits<long>::max() / 4;
constexpr long kReceiveLimitFds = std::numeric_limits<long>::max() / 4;

} // namespace

bool keepReadingWhateverArrives(const QDBusConnection& bus) {
    auto* connection = static_cast<DBusConnection*>(bus.internalPointer());
    if (!bus.isConnected() || connection == nullptr)
        return false;
    dbus_connection_set_max_received_size(connection, kReceiveLimitBytes);
    dbus_connection_set_max_received_unix_fds(connection, kReceiveLimitFds);
    return true;
}

} // namespace zeb::gui
