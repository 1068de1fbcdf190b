// The start-up line for a driver without a session bus: one line that says what the user loses and why,
// in the user's terms.

#include "core/app/session_bus_message.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb {
namespace {

TEST(SessionBusMessageTest, SaysWhatIsLostAndWhyOnOneLine) {
    const struct {
        const char* address;
        const char* busError;
        const char* why; // the message starts with it
    } cases[] = {
        // No address: the library's auto-launch failure is noise to the user and is left out.
        {nullptr, "/usr/bin/dbus-launch terminated abnormally without any error message",
         "no session bus (DBUS_SESSION_BUS_ADDRESS is not set): "},
        {"", "Not connected to D-Bus server", "no session bus (DBUS_SESSION_BUS_ADDRESS is not set): "},
        // An address that does not answer is named, with the library's reason on the same line.
        {"unix:path=/run/user/1000/bus", "Failed to connect to socket /run/user/1000/bus: Connection refused\n",
         "the session bus at unix:path=/run/user/1000/bus cannot be reached (Failed to connect to socket "
         "/run/user/1000/bus: Connection refused): "},
        {"unix:path=/tmp/a\nb", "", "the session bus at unix:path=/tmp/a b cannot be reached: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(unset)");
        const std::string message = sessionBusUnavailableMessage(c.address, c.busError);
        EXPECT_EQ(message.rfind(c.why, 0), 0u) << message;
        EXPECT_TRUE(message.ends_with("zeb-gmouse-ctl and scripts cannot reach this driver; the window works "
                                      "without them"))
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.find("dbus-launch"), std::string::npos) << message;
    }
}

} // namespace
} // namespace zeb
