#pragma once

// Which process listens on a Unix stream socket: the kernel's record of the peer (SO_PEERCRED) of a
// connection made to it. The driver asks it of the Wayland display's socket, whose listener is the
// compositor, to tell the compositor's own D-Bus connection apart from any other client that took the
// compositor's bus name. Any thread; blocks no longer than a local connect.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::platform {

// The pid of the process that accepted a connection to the socket at `path`; nothing when none listens
// there or the path is not a socket.
std::optional<std::int64_t> unixSocketListenerPid(const std::string& path);

// The Wayland display's socket: `display` as it is when absolute, else inside `runtimeDir`; "wayland-0"
// when `display` is empty (libwayland's default). Empty when a relative name has no runtime folder.
std::string waylandSocketPath(std::string_view runtimeDir, std::string_view display);

} // namespace zeb::platform
