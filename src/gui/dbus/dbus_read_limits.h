#pragma once

// A D-Bus connection of libdbus stops reading its socket while the messages it received and has not yet
// freed add up to more than its receive limit (63 MiB by default), and reads again when one is freed.
// Under QtDBus a received message is freed on the thread that handled the call (the window thread of the
// driver), from where QtDBus cannot turn the reading back on: one message over the limit (a 66 MB file
// name) left the service owning its name and answering nothing ever again. The limit is raised here above
// the size any single message may have (128 MiB), so the connection is never paused by what it received.
// No limit of libdbus refuses one big call: the receive limit only pauses reading, and a message over the
// maximum message size closes the whole connection (a call of 80 KB against a maximum of 64 KiB took the
// service off the bus). libdbus reads every message whole; what keeps a big one cheap is the
// service: it unpacks a map no further than its bounds (bus_value_map.h) and refuses an oversized
// argument at once, so a received message lives only until its refusal and costs no more than its bytes.
//
// Any thread; call it once, before the connection serves anything.

#include <QDBusConnection>

namespace zeb::gui {

// False when `bus` is not connected.
bool keepReadingWhateverArrives(const QDBusConnection& bus);

} // namespace zeb::gui
