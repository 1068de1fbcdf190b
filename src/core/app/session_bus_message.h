#pragma once

// The line start-up prints on stderr when the driver cannot publish its service because there is no session
// bus to publish it on: the driver runs on, but zeb-gmouse-ctl and scripts cannot reach it. The reason is
// said in the user's terms (no bus address in the environment) rather than the D-Bus library's own, which
// for a missing address tells of a failed auto-launch helper.

#include <string>
#include <string_view>

namespace zeb {

// `address` is DBUS_SESSION_BUS_ADDRESS (null or empty when unset); `busError` the D-Bus library's reason,
// said only when an address was set. One line, without a line break.
std::string sessionBusUnavailableMessage(const char* address, std::string_view busError);

} // namespace zeb
