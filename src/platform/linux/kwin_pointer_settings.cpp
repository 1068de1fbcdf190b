/*
 * Reads and sets KWin's per-device pointer acceleration through D-Bus Properties calls. mice()
 * fetches the manager's device names, then each device's properties, and keeps the devices that
 * are pointers, not touchpads, and support acceleration, together with their current value. Each
 * public method except restoreSpeedRecord takes mutex_ before any bus work; restoreSpeedRecord
 * parses its record first and locks only after. Any method may be the first to open the
 * connection. setPointerSpeed fills originals_, which restorePointerSpeed writes back and empties;
 * restoreSpeedRecord empties it only when every write succeeds.
 */
#include "platform/linux/kwin_pointer_settings.h"

#include "platform/linux/relative_pointer_speed.h"

#include <gio/gio.h>

#include <ranges>

namespace zeb::platform {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kManagerPath = "/org/kde/KWin/InputDevice";
constexpr const char* kManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* kDeviceInterface = "org.kde.KWin.InputDevice";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// A method call's reply, or null (no such service, an error, no answer in time).
GVariant* call(GDBusConnection* bus, const std::string& path, const char* method, GVariant* arguments,
               const GVariantType* replyType) {
    // With NO_AUTO_START, an absent KWin is not launched: the call fails and returns null instead
    // of waiting for it.
    const int timeout = static_cast<int>(KWinPointerSettings::kCallTimeout.count());
    return g_dbus_connection_call_sync(bus, kService, path.c_str(), kProperties, method, arguments, replyType,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout, nullptr, nullptr);
}

bool flag(GVariant* properties, const char* name) {
    gboolean value = FALSE;
    // A property that is absent counts as false, so a device reporting nothing is never taken for
    // a mouse.
    return g_variant_lookup(properties, name, "b", &value) && value;
}

} // namespace

KWinPointerSettings::~KWinPointerSettings() {
    if (connection_)
        g_object_unref(connection_);
}

GDBusConnection* KWinPointerSettings::connection() {
    // A failed attempt is final: later calls get null without trying to connect again.
    if (tried_)
        return connection_;
    tried_ = true;
    if (busAddress_.empty()) {
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The shared session connection would end the whole process when the bus goes away.
        if (connection_)
            g_dbus_connection_set_exit_on_close(connection_, FALSE);
    } else {
        // Connecting by address to a bus daemon: these flags authenticate as a client and register
        // on the bus, as the session connection does.
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection_ = g_dbus_connection_new_for_address_sync(busAddress_.c_str(), flags, nullptr, nullptr, nullptr);
    }
    return connection_;
}

std::vector<KWinPointerSettings::Mouse> KWinPointerSettings::mice() {
    std::vector<Mouse> result;
    GDBusConnection* bus = connection();
    if (!bus)
        return result;
    GVariant* names = call(bus, kManagerPath, "Get", g_variant_new("(ss)", kManagerInterface, "devicesSysNames"),
                           G_VARIANT_TYPE("(v)"));
    if (!names)
        return result;
    GVariant* boxed = nullptr;
    g_variant_get(names, "(v)", &boxed);
    // The reply type only guarantees a variant; anything but a string array gives no mice.
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING_ARRAY)) {
        GVariantIter iter;
        g_variant_iter_init(&iter, boxed);
        const gchar* sysName = nullptr;
        // "&s" borrows each name from boxed, so it stays valid only until boxed is released; Mouse
        // copies it into a std::string.
        while (g_variant_iter_next(&iter, "&s", &sysName)) {
            const std::string path = std::string(kManagerPath) + "/" + sysName;
            // An event node name is a valid path element; anything else would make GDBus abort.
            if (!g_variant_is_object_path(path.c_str()))
                continue;
            GVariant* reply =
                call(bus, path, "GetAll", g_variant_new("(s)", kDeviceInterface), G_VARIANT_TYPE("(a{sv})"));
            if (!reply)
                continue;
            // A device whose acceleration is missing or not a double is skipped, like a non-mouse.
            GVariant* properties = g_variant_get_child_value(reply, 0);
            double acceleration = 0;
            if (flag(properties, "pointer") && !flag(properties, "touchpad") &&
                flag(properties, "supportsPointerAcceleration") &&
                g_variant_lookup(properties, "pointerAcceleration", "d", &acceleration))
                result.push_back({sysName, acceleration});
            g_variant_unref(properties);
            g_variant_unref(reply);
        }
    }
    g_variant_unref(boxed);
    g_variant_unref(names);
    return result;
}

bool KWinPointerSettings::writeAcceleration(const std::string& sysName, double value) {
    GVariant* reply =
        call(connection(), std::string(kManagerPath) + "/" + sysName, "Set",
             g_variant_new("(ssv)", kDeviceInterface, "pointerAcceleration", g_variant_new_double(value)), nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

std::optional<int> KWinPointerSettings::pointerSpeed() {
    std::scoped_lock lock(mutex_);
    const std::vector<Mouse> found = mice();
    if (found.empty())
        return std::nullopt;
    return speedForRelative(found.front().acceleration);
}

bool KWinPointerSettings::setPointerSpeed(int speed) {
    std::scoped_lock lock(mutex_);
    const std::vector<Mouse> found = mice();
    // With no mice the result is false; putting the write before "&& all" keeps writing the
    // remaining devices after one fails.
    bool all = !found.empty();
    for (const Mouse& mouse : found) {
        // try_emplace keeps the first value seen: a device at 0.25 set twice still restores to
        // 0.25.
        originals_.try_emplace(mouse.sysName, mouse.acceleration);
        all = writeAcceleration(mouse.sysName, relativeSpeedFor(speed)) && all;
    }
    return all;
}

void KWinPointerSettings::restorePointerSpeed(int) {
    std::scoped_lock lock(mutex_);
    if (originals_.empty() || !connection())
        return;
    // A device unplugged meanwhile cannot be reached and keeps the driver's value.
    for (const auto& [sysName, value] : originals_)
        writeAcceleration(sysName, value);
    // Emptied even when writes fail, so a later call does not retry them.
    originals_.clear();
}

std::optional<std::string> KWinPointerSettings::speedRecord() {
    std::scoped_lock lock(mutex_);
    const std::vector<Mouse> found = mice();
    if (found.empty())
        return std::nullopt;
    std::string record;
    for (const Mouse& mouse : found) {
        if (!record.empty())
            record += ' ';
        // Two mice at 0.25 and -0.5 give "event5=0.25 event7=-0.5".
        record += mouse.sysName + '=' + relativeSpeedText(mouse.acceleration);
    }
    return record;
}

bool KWinPointerSettings::restoreSpeedRecord(std::string_view record) {
    std::map<std::string, double> values;
    // The whole record is rejected before anything is written when one entry lacks '=', has an
    // empty name or an unreadable value; a double space makes an empty entry, which also fails.
    for (const auto part : std::views::split(record, ' ')) {
        const std::string_view entry(part.begin(), part.end());
        const auto equals = entry.find('=');
        const auto value =
            equals == std::string_view::npos ? std::nullopt : relativeSpeedFromText(entry.substr(equals + 1));
        if (!value || equals == 0)
            return false;
        // A name listed twice takes its last value.
        values[std::string(entry.substr(0, equals))] = *value;
    }
    std::scoped_lock lock(mutex_);
    // Without any mouse KWin answers for, nothing shows that the record was put back: it is kept.
    const std::vector<Mouse> found = mice();
    if (values.empty() || found.empty())
        return false;
    bool all = true;
    // Record entries for devices no longer present are skipped; present devices the record leaves
    // out keep their value.
    for (const Mouse& mouse : found)
        if (const auto it = values.find(mouse.sysName); it != values.end())
            all = writeAcceleration(mouse.sysName, it->second) && all;
    // Keeping originals_ after a partial failure lets restorePointerSpeed still put back the
    // values from before the first change.
    if (all)
        originals_.clear();
    return all;
}

} // namespace zeb::platform
