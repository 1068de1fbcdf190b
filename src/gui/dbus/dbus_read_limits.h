#pragma once

// A D-Bus connection of libdbus stops reading its socket while the messages it received and has not yet
// freed add up to more than its receive limit (63 MiB by default), and reads again when one is freed.
// Under QtDBus a received message is freed on the thread that handled the call (the window thread of the
// driver), from where QtDBus cannot turn the reading back on: one message over the limit (a 66 MB file
// name) left the service owning its name and answering nothing ever again. The limit is raised here above
// the size any single message may have (128 MiB), so the connection is never paused by what it received;
// the service itself refuses oversized arguments at once, so nothing stays alive for long.
//
// Any thread; call it once, before the connection serves anything.

#include <QDBusConnection>

namespace zeb::gui {

// False when `bus` is not connected.
bool keepReadingWhateverArrives(const QDBusConnection& bus);

} // namespace zeb::gui
