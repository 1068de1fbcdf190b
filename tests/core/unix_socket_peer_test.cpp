// The listener of a Unix socket by SO_PEERCRED (the compositor behind the Wayland display), and where the
// Wayland display's socket is.

#include "platform/linux/unix_socket_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace zeb::platform {
namespace {

class UnixSocketPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zeb-peer-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        if (listener_ >= 0)
            ::close(listener_);
        std::filesystem::remove_all(dir_);
    }
    std::string listenAt(const std::string& name) {
        const std::string path = (dir_ / name).string();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        return path;
    }

    std::filesystem::path dir_;
    int listener_ = -1;
};

TEST_F(UnixSocketPeerTest, NamesTheListeningProcessAndNothingWhereNoneListens) {
    // The kernel records the listener's credentials at listen(): this process, though nothing accepts.
    const std::string socket = listenAt("wayland-1");
    EXPECT_EQ(unixSocketListenerPid(socket), ::getpid());

    std::ofstream(dir_ / "plain") << "not a socket";
    const std::string cases[] = {(dir_ / "missing").string(), (dir_ / "plain").string(), dir_.string(), "",
                                 "/" + std::string(200, 'x')};
    for (const std::string& path : cases)
        EXPECT_EQ(unixSocketListenerPid(path), std::nullopt) << path;

    // A socket whose listener has closed it is left as a file nobody answers on.
    ::close(listener_);
    listener_ = -1;
    EXPECT_EQ(unixSocketListenerPid(socket), std::nullopt);
}

TEST(WaylandSocketPath, RelativeNamesLieInTheRuntimeFolder) {
    const struct {
        const char* runtimeDir;
        const char* display;
        const char* path;
    } cases[] = {
        {"/run/user/1000", "wayland-0", "/run/user/1000/wayland-0"},
        {"/run/user/1000/", "zeb-gnome", "/run/user/1000/zeb-gnome"},
        {"/run/user/1000", "", "/run/user/1000/wayland-0"},
        {"/run/user/1000", "/tmp/compositor.sock", "/tmp/compositor.sock"},
        {"", "/tmp/compositor.sock", "/tmp/compositor.sock"},
        {"", "wayland-0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waylandSocketPath(c.runtimeDir, c.display), c.path) << c.runtimeDir << " + " << c.display;
}

} // namespace
} // namespace zeb::platform
