#pragma once

// The running driver's D-Bus service (names and calls in core/app/driver_bus.h): what zeb-gmouse-ctl and
// other scripts do to profiles and macros while the driver runs. It turns each call into a verb of the
// Driver and its refusal into a D-Bus error; the Driver changes its memory and config.ini together and
// has its window show the change at once. The object lives on the driver's thread (the window thread),
// so QtDBus delivers every call there. Refusals and failures are D-Bus errors whose text names what and
// why; nothing is changed then.
//
// The properties announce their changes with org.freedesktop.DBus.Properties.PropertiesChanged (the new
// values, nothing invalidated), whoever made them: the window, the mouse, the executor or a script.
// Arguments are bounded: a file name no longer than a path can be, at most the 22 values of a profile,
// short texts, an application name no longer than a file name; error replies quote at most a short piece
// of an argument. A map is unpacked only as far as these bounds need (BusValueMap), so a flood of entries
// is refused without ever being unpacked.
//
// The application rules are read and changed through the Driver's verbs, which keep the rules file and
// the driver's memory one; ApplicationRulesChanged follows every change, whoever made it (a script, the
// window's dialog).

#include "core/app/driver.h"
#include "core/app/driver_bus.h"
#include "gui/dbus/bus_value_map.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <optional>
#include <string>

namespace zeb::gui {

// One application rule on the bus: (s name, i profile).
struct BusAppRule {
    QString name;
    int profile = 0;
};
QDBusArgument& operator<<(QDBusArgument& argument, const BusAppRule& rule);
const QDBusArgument& operator>>(const QDBusArgument& argument, BusAppRule& rule);

class DriverBusService : public QObject, protected QDBusContext, private DriverObserver {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zeb.GMouse1")
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(QString DevicePath READ devicePath)
    Q_PROPERTY(bool AccessDenied READ accessDenied)
    Q_PROPERTY(int CurrentProfile READ currentProfile)
    Q_PROPERTY(int Language READ language)
    Q_PROPERTY(bool Armed READ armed)
    Q_PROPERTY(QString ConfigPath READ configPath)

public:
    // `driver` must outlive the service.
    explicit DriverBusService(Driver& driver, QObject* parent = nullptr);
    ~DriverBusService() override;

    // Exports the object and takes the service name on `bus`. The reason when that fails (no bus, the name
    // taken by another driver); the driver then runs without it.
    std::optional<std::string> publish(QDBusConnection bus);

    bool connected() const;
    QString devicePath() const;
    bool accessDenied() const;
    int currentProfile() const;
    int language() const;
    bool armed() const;
    QString configPath() const;

public Q_SLOTS:
    QVariantMap GetProfile(int n);
    void SetProfileValues(int n, const zeb::gui::BusValueMap& values);
    void ApplyProfile(int n);
    void ExportProfile(int n, const QString& file);
    void ImportProfile(const QString& file, int n);
    QList<QVariantMap> ListMacros();
    void ExportMacros(const QString& file);
    void ImportMacros(const QString& file);
    // Whether the rules are used, the rules, and why the rules file is not used (empty when it is).
    bool ListApplicationRules(QList<zeb::gui::BusAppRule>& rules, QString& problem);
    void AddApplicationRule(const QString& name, int n);
    void RemoveApplicationRule(const QString& name);
    void EnableApplicationRules(bool enabled);
    void ShowWindow();
    void Quit();

Q_SIGNALS:
    void ProfileChanged(int n);
    void ApplicationRulesChanged();

private:
    // Each answers false after sending the error reply.
    bool refuse(const char* errorName, const std::string& message);
    bool refuse(const ScriptRefusal& refusal);
    // False after the error reply when the driver refused the call.
    bool done(const ScriptResult& result);
    bool checkRunning();
    bool checkFile(const QString& file, std::filesystem::path& path);
    bool checkAppName(const QString& name, std::string& text);
    // The exported properties by name, as a reader gets them now.
    QVariantMap propertyValues() const;
    // Sends PropertiesChanged with the properties whose values differ from those last announced.
    void announcePropertyChanges();

    // --- DriverObserver ---
    void profileWritten(std::int32_t profile) override;
    void statusChanged(const DriverStatus& status) override;
    void profileStored(std::int32_t profile) override;
    void applicationRulesChanged() override;

    Driver& driver_;
    QDBusConnection bus_;
    bool published_ = false;
    QVariantMap announced_; // the property values callers were last told
};

} // namespace zeb::gui

Q_DECLARE_METATYPE(zeb::gui::BusAppRule)
