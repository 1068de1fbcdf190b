/*
 * Composes the single stderr line for a session bus that is missing or unreachable. The reason
 * depends on whether an address is set, and line breaks carried by the address or by the library's
 * error are flattened.
 */
#include "core/app/session_bus_message.h"

namespace zeb {

namespace {

// A line break in a library's text would split the one line in two.
std::string oneLine(std::string_view text) {
    // Each CR or LF becomes a space, then trailing spaces are trimmed: "err\r\n" gives "err",
    // while leading and inner spaces stay.
    std::string line;
    for (const char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace

std::string sessionBusUnavailableMessage(const char* address, std::string_view busError) {
    std::string why;
    if (address == nullptr || *address == '\0') {
        why = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    } else {
        why = "the session bus at " + oneLine(address) + " cannot be reached";
        // An error that is empty, or only line breaks, adds no parenthesis.
        if (const std::string error = oneLine(busError); !error.empty())
            why += " (" + error + ")";
    }
    return why + ": zeb-gmouse-ctl and scripts cannot reach this driver; the window works without them";
}

} // namespace zeb
