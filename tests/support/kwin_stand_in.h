/*
 * A D-Bus service on the bus at a given address that answers property reads and writes for a
 * manager object and one object per device, dispatched by a GLib main loop on a thread of its own.
 * The constructor copies the devices, starts the thread and blocks until run() has registered the
 * objects and asked for the name, so ready() is settled once construction returns. The property
 * handlers on the loop's thread and the test's getters share the device map and the write log
 * under one mutex. The destructor queues a quit on the loop's context and joins the thread, which
 * then closes the connection.
 */
#pragma once

// A stand-in for KWin's input-device service on a test bus: the manager object with devicesSysNames and
// one object per device with the properties the driver looks at. It runs its own GLib main loop on a thread
// of its own and records every pointerAcceleration written.

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zeb::test {

struct StandInDevice {
    std::string sysName; // e.g. "event5"
    bool pointer = true;
    bool touchpad = false;
    bool supportsPointerAcceleration = true;
    double pointerAcceleration = 0;
};

class KWinStandIn {
public:
    KWinStandIn(const std::string& busAddress, std::vector<StandInDevice> devices) {
        // A duplicate sysName keeps only its last entry in the map but is listed twice in names_.
        for (auto& d : devices)
            devices_[d.sysName] = d;
        names_.reserve(devices.size());
        for (auto& d : devices)
            names_.push_back(d.sysName);
        // busAddress is captured by value, so the thread does not depend on the constructor's
        // parameter once it returns.
        thread_ = std::thread([this, busAddress] { run(busAddress); });
        std::unique_lock lock(mutex_);
        // Waiting on started_ rather than ready_ lets construction return when setup fails too;
        // ready() then says false.
        readyChanged_.wait(lock, [this] { return started_; });
    }
    ~KWinStandIn() {
        // Through the loop's own context: a quit before the loop runs would be forgotten.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            loop_);
        thread_.join();
    }
    KWinStandIn(const KWinStandIn&) = delete;
    KWinStandIn& operator=(const KWinStandIn&) = delete;

    // The service owns its name and serves its objects.
    bool ready() const { return ready_; }
    double acceleration(const std::string& sysName) {
        std::scoped_lock lock(mutex_);
        // at() throws std::out_of_range for a sysName the constructor was not given.
        return devices_.at(sysName).pointerAcceleration;
    }
    std::vector<double> writes(const std::string& sysName) {
        std::scoped_lock lock(mutex_);
        // operator[] adds an empty log for a name never written, so such a device yields an empty
        // vector.
        return writes_[sysName];
    }

private:
    static constexpr const char* kIntrospection = R"(<node>
  <interface name="org.kde.KWin.InputDeviceManager">
    <property name="devicesSysNames" type="as" access="read"/>
  </interface>
  <interface name="org.kde.KWin.InputDevice">
    <property name="sysName" type="s" access="read"/>
    <property name="pointer" type="b" access="read"/>
    <property name="touchpad" type="b" access="read"/>
    <property name="supportsPointerAcceleration" type="b" access="read"/>
    <property name="pointerAcceleration" type="d" access="readwrite"/>
  </interface>
</node>)";

    void run(const std::string& busAddress) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context); // the objects' calls are dispatched here
        context_ = context;
        loop_ = g_main_loop_new(context, FALSE);
        // As a message-bus connection it says Hello and gets a unique name, which RequestName
        // needs.
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* bus =
            g_dbus_connection_new_for_address_sync(busAddress.c_str(), flags, nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        bool ok = bus && node;
        if (ok) {
            // One static vtable without a method handler serves both interfaces; the handlers tell
            // objects apart by property name and path.
            static const GDBusInterfaceVTable vtable = {
                nullptr, &KWinStandIn::getProperty, &KWinStandIn::setProperty, {}};
            // interfaces[0] is the manager interface and interfaces[1] the device interface, in
            // the order of kIntrospection.
            ok = g_dbus_connection_register_object(bus, "/org/kde/KWin/InputDevice", node->interfaces[0], &vtable, this,
                                                   nullptr, nullptr) > 0;
            // Once ok is false the && skips the remaining registrations.
            for (const auto& name : names_)
                ok = ok && g_dbus_connection_register_object(bus, ("/org/kde/KWin/InputDevice/" + name).c_str(),
                                                             node->interfaces[1], &vtable, this, nullptr, nullptr) > 0;
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.kde.KWin", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            // Stays 0 when the call fails, so a missing reply counts as not ready.
            guint32 result = 0;
            if (reply) {
                g_variant_get(reply, "(u)", &result);
                g_variant_unref(reply);
            }
            ok = ok && result == 1; // primary owner
        }
        {
            std::scoped_lock lock(mutex_);
            ready_ = ok;
            started_ = true;
        }
        readyChanged_.notify_all();
        // Blocks until the destructor's quit runs on this context; clean-up follows only then.
        g_main_loop_run(loop_);
        if (node)
            g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop_);
        g_main_context_unref(context);
    }

    // The last path segment, e.g. "/org/kde/KWin/InputDevice/event5" gives "event5".
    static std::string deviceOf(const gchar* path) {
        const std::string p = path;
        const auto slash = p.rfind('/');
        return p.substr(slash + 1);
    }

    // The manager's one property is answered first; every other name is looked up on the device
    // named by the path, and a name matching none of the checks falls through to
    // pointerAcceleration.
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* property,
                                 GError**, gpointer self) {
        auto* stand = static_cast<KWinStandIn*>(self);
        std::scoped_lock lock(stand->mutex_);
        const std::string name = property;
        if (name == "devicesSysNames") {
            std::vector<const gchar*> list;
            for (const auto& n : stand->names_)
                list.push_back(n.c_str());
            // The strv variant copies the strings, so the c_str() pointers need only last through
            // this call.
            return g_variant_new_strv(list.data(), static_cast<gssize>(list.size()));
        }
        const StandInDevice& d = stand->devices_.at(deviceOf(path));
        if (name == "sysName")
            return g_variant_new_string(d.sysName.c_str());
        if (name == "pointer")
            return g_variant_new_boolean(d.pointer);
        if (name == "touchpad")
            return g_variant_new_boolean(d.touchpad);
        if (name == "supportsPointerAcceleration")
            return g_variant_new_boolean(d.supportsPointerAcceleration);
        return g_variant_new_double(d.pointerAcceleration);
    }

    // Each accepted write changes the value later reads return and is appended to that device's
    // log; the write is always reported as done.
    static gboolean setProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                                GVariant* value, GError**, gpointer self) {
        auto* stand = static_cast<KWinStandIn*>(self);
        std::scoped_lock lock(stand->mutex_);
        const std::string device = deviceOf(path);
        stand->devices_.at(device).pointerAcceleration = g_variant_get_double(value);
        stand->writes_[device].push_back(g_variant_get_double(value));
        return TRUE;
    }

    std::mutex mutex_;
    std::condition_variable readyChanged_;
    bool started_ = false;
    bool ready_ = false;
    std::map<std::string, StandInDevice> devices_;
    std::vector<std::string> names_;
    std::map<std::string, std::vector<double>> writes_;
    GMainContext* context_ = nullptr; // set by the thread before the constructor returns
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

} // namespace zeb::test
