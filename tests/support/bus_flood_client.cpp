// A hostile client of the driver's service, in a process of its own: one SetProfileValues(1, a{sv}) call
// of `entries` entries, each value a byte wrapped in `depth` variants, built and sent with libdbus alone
// (QtDBus would itself unpack what it builds, and the test measures the driver's process, not this one).
// It waits for the answer and prints one line: the error name (or "reply"), the milliseconds from sending
// to the answer, and the size of the call in bytes, separated by tabs.
//
// bus_flood_client ADDRESS ENTRIES DEPTH

#include "core/app/driver_bus.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int fail(const char* what, const DBusError& error) {
    std::fprintf(stderr, "bus_flood_client: %s: %s\n", what, error.message ? error.message : "out of memory");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bus_flood_client ADDRESS ENTRIES DEPTH\n");
        return 2;
    }
    const long entries = std::strtol(argv[2], nullptr, 10);
    const int depth = std::atoi(argv[3]);
    if (entries < 0 || depth < 1 || depth > 64) {
        std::fprintf(stderr, "bus_flood_client: ENTRIES >= 0, DEPTH 1..64\n");
        return 2;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(argv[1], &error);
    if (connection == nullptr)
        return fail("connect", error);
    if (!dbus_bus_register(connection, &error))
        return fail("register", error);

    DBusMessage* call = dbus_message_new_method_call(zeb::kDriverBusService, zeb::kDriverBusPath,
                                                     zeb::kDriverBusInterface, "SetProfileValues");
    DBusMessageIter args;
    DBusMessageIter map;
    dbus_message_iter_init_append(call, &args);
    const dbus_int32_t profile = 1;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &profile);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &map);
    std::vector<DBusMessageIter> levels(static_cast<std::size_t>(depth) + 1);
    for (long i = 0; i < entries; ++i) {
        const std::string key = "K" + std::to_string(i);
        const char* keyText = key.c_str();
        dbus_message_iter_open_container(&map, DBUS_TYPE_DICT_ENTRY, nullptr, &levels[0]);
        dbus_message_iter_append_basic(&levels[0], DBUS_TYPE_STRING, &keyText);
        for (int d = 1; d <= depth; ++d)
            dbus_message_iter_open_container(&levels[d - 1], DBUS_TYPE_VARIANT, d == depth ? "y" : "v", &levels[d]);
        const unsigned char byte = 1;
        dbus_message_iter_append_basic(&levels[depth], DBUS_TYPE_BYTE, &byte);
        for (int d = depth; d >= 1; --d)
            dbus_message_iter_close_container(&levels[d - 1], &levels[d]);
        dbus_message_iter_close_container(&map, &levels[0]);
    }
    dbus_message_iter_close_container(&args, &map);
    char* wire = nullptr;
    int size = 0;
    if (!dbus_message_marshal(call, &wire, &size))
        return 2;
    dbus_free(wire);

    const auto start = std::chrono::steady_clock::now();
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 120000, &error);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s\t%lld\t%d\t%s\n", reply != nullptr ? "reply" : error.name, static_cast<long long>(ms), size,
                reply != nullptr ? "" : error.message);
    std::fflush(stdout);
    return 0;
}
