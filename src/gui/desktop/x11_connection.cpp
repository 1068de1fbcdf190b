#include "gui/desktop/x11_connection.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <sys/socket.h>

namespace zeb::gui {

namespace {
// The kernel doubles what is asked and caps it at twice net.core.wmem_max (208 KiB by default).
constexpr int kSendBufferBytes = 256 * 1024;
} // namespace

void widenWindowSystemSendBuffer() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return;
    const int size = kSendBufferBytes;
    // A refusal leaves the usual buffer: the window only wakes a little more often.
    ::setsockopt(ConnectionNumber(x11->display()), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

} // namespace zeb::gui
