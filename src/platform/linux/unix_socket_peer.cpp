/*
 * Finds the pid of the process listening on a Unix stream socket by connecting to it and reading
 * the kernel's peer credentials, and builds the Wayland display socket path that callers pass in.
 */
#include "platform/linux/unix_socket_peer.h"

#include "platform/linux/unique_fd.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace zeb::platform {

std::optional<std::int64_t> unixSocketListenerPid(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the ending NUL that the zeroed address supplies, so a path of
    // exactly sizeof(sun_path) bytes is refused.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A short credential record or a pid of 0 or less gives no pid.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials) ||
        credentials.pid <= 0)
        return std::nullopt;
    return credentials.pid;
}

std::string waylandSocketPath(std::string_view runtimeDir, std::string_view display) {
    if (display.empty())
        display = "wayland-0";
    if (display.front() == '/')
        return std::string(display);
    if (runtimeDir.empty())
        return {};
    std::string path(runtimeDir);
    // Example: "/run/user/1000" and "wayland-1" give "/run/user/1000/wayland-1"; a runtimeDir
    // already ending in '/' gets no second one.
    if (path.back() != '/')
        path += '/';
    return path.append(display);
}

} // namespace zeb::platform
