/*
 * Carries out each CtlBackend operation as a blocking D-Bus call of the driver's service. call()
 * builds the method call on the driver's object path and interface, and errorOf() turns an error
 * reply into the operation's Error text. Replies are unpacked from Qt's D-Bus types into the
 * Status, ProfileValues, MacroInfo and AppRulesRead values the commands print; plain() unwraps
 * values that arrive boxed in a QDBusVariant. Operations that pass a file or application name
 * refuse a name that is not UTF-8 before anything is sent. status() reads D-Bus properties instead
 * of calling a method, and driverRuns() asks the bus daemon whether the service name is owned.
 */
#include "ctl/bus_backend.h"

#include "core/app/driver_bus.h"
#include "core/settings/profile_fields.h"
#include "platform/linux/text_codec.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

namespace zeb::ctl {

namespace {

// A script waits for the driver's answer; a modal dialog of the driver delays it, so be generous (ms).
constexpr int kCallTimeout = 60000;
// Waits in a local event loop, so a caller in the driver's own process (a test) does not block the service.
constexpr QDBus::CallMode kCallMode = QDBus::BlockWithGui;

QString q(const char* text) {
    return QString::fromLatin1(text);
}

// The path's native bytes are decoded as UTF-8 by fromStdString, which is why each caller first
// runs nameTheDriverCannotTake on the same path.
QString fileArgument(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// A D-Bus string is UTF-8 text: another name would reach the driver changed (its odd bytes replaced) and
// name another file, so it is refused before anything is sent.
Error nameTheDriverCannotTake(const std::filesystem::path& file) {
    if (platform::isValidUtf8(file.string()))
        return std::nullopt;
    return file.string() + ": the name is not UTF-8 text, and the running driver takes only UTF-8 file names; "
                           "use another name";
}

// The same for an application name; the reason is the one the driver gives for such a name.
Error appNameTheDriverCannotTake(const std::string& name) {
    if (platform::isValidUtf8(name))
        return std::nullopt;
    // Only a name that already failed the UTF-8 test reaches checkAppName; its reason is
    // preferred, and the fixed sentence covers the case where it finds nothing else wrong.
    if (auto bad = checkAppName(name))
        return bad;
    return "an application name must be valid UTF-8";
}

// Every method call goes to the same service, object path and interface; only the method name and
// the arguments differ. Qt marshals each QVariant by its type, so an std::int32_t goes as an
// int32, a bool as a boolean and a QString as a string.
QDBusMessage call(const QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(q(kDriverBusService), q(kDriverBusPath), q(kDriverBusInterface), q(method));
    message.setArguments(arguments);
    // The result is either the method's reply or an error message: a timeout after kCallTimeout, a
    // missing service and a failure the driver reports all come back as an ErrorMessage, which
    // errorOf turns into text.
    return bus.call(message, kCallMode, kCallTimeout);
}

// Prefers the readable message; a reply that carries only an error name yields that name. Every
// other reply type counts as success, so a caller reads its arguments only after this returns
// nothing.
Error errorOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName().toStdString() : reply.errorMessage().toStdString();
    return std::nullopt;
}

// Values inside an a{sv} map arrive boxed as QDBusVariant, and toInt, toBool or toString on the
// box would not see the inner value. A value that is not boxed passes through unchanged.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// Each test guards the next: without a connection or a bus interface object the answer is false
// before the bus daemon is asked. A failed query also counts as not running, because value() of a
// reply in error is a default-constructed false.
bool driverRuns(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(q(kDriverBusService)).value();
}

Answer<Status> BusBackend::status() {
    Answer<Status> answer;
    // Status is read through the standard Properties interface in one GetAll call rather than
    // through a driver method; the single argument names the interface whose properties are
    // wanted.
    const QDBusMessage reply = bus_.call(
        QDBusMessage::createMethodCall(q(kDriverBusService), q(kDriverBusPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"))
            << q(kDriverBusInterface),
        kCallMode, kCallTimeout);
    // On an error reply the value keeps its defaults, so driverRunning stays false next to the
    // error.
    if ((answer.error = errorOf(reply)))
        return answer;
    // GetAll answers one a{sv} map. A property missing from it reads as an invalid QVariant, and
    // so as false, 0 or an empty string in the fields below.
    const QVariantMap p = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    Status& s = answer.value;
    // Any answer at all shows the driver is up. Armed is always given a value here, so a status
    // from this backend always reports it.
    s.driverRunning = true;
    s.connected = p.value(QStringLiteral("Connected")).toBool();
    s.devicePath = p.value(QStringLiteral("DevicePath")).toString().toStdString();
    s.accessDenied = p.value(QStringLiteral("AccessDenied")).toBool();
    s.currentProfile = p.value(QStringLiteral("CurrentProfile")).toInt();
    // Language travels as an int and is cut to 8 bits; the commands treat any non-zero value as
    // English.
    s.language = static_cast<std::uint8_t>(p.value(QStringLiteral("Language")).toInt());
    s.armed = p.value(QStringLiteral("Armed")).toBool();
    s.configPath = p.value(QStringLiteral("ConfigPath")).toString().toStdString();
    return answer;
}

Answer<ProfileValues> BusBackend::getProfile(std::int32_t n) {
    Answer<ProfileValues> answer;
    const QDBusMessage reply = call(bus_, "GetProfile", {n});
    if ((answer.error = errorOf(reply)))
        return answer;
    // The profile comes as a map from field name to number. Keys and numbers are collected in
    // matching order, each value unwrapped and read as an int, where a value that is not a number
    // reads as 0.
    const QVariantMap map = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    std::vector<std::string> keys;
    std::vector<std::int32_t> numbers;
    for (auto it = map.begin(); it != map.end(); ++it) {
        keys.push_back(it.key().toStdString());
        numbers.push_back(plain(it.value()).toInt());
    }
    std::vector<ProfileField> fields;
    for (std::size_t i = 0; i < keys.size(); ++i)
        fields.emplace_back(keys[i], numbers[i]);
    // profileFromFields builds the profile from the named fields; when it gives nothing, the
    // answer is an error rather than a profile filled with defaults.
    if (const auto values = profileFromFields(fields))
        answer.value = *values;
    else
        answer.error = "the driver's answer lacks some of the 22 profile values";
    return answer;
}

Error BusBackend::setProfileValues(std::int32_t n, const FieldChanges& changes) {
    QVariantMap values;
    // Keys and values are sent as the user typed them, both as strings; parsing and range checks
    // are left to the driver, whose error comes back through errorOf.
    for (const auto& [key, value] : changes)
        values.insert(QString::fromStdString(key), QString::fromStdString(value));
    return errorOf(call(bus_, "SetProfileValues", {n, values}));
}

Error BusBackend::applyProfile(std::int32_t n) {
    return errorOf(call(bus_, "ApplyProfile", {n}));
}

Error BusBackend::exportProfile(std::int32_t n, const std::filesystem::path& file) {
    if (auto problem = nameTheDriverCannotTake(file))
        return problem;
    return errorOf(call(bus_, "ExportProfile", {n, fileArgument(file)}));
}

Error BusBackend::importProfile(const std::filesystem::path& file, std::int32_t n) {
    if (auto problem = nameTheDriverCannotTake(file))
        return problem;
    return errorOf(call(bus_, "ImportProfile", {fileArgument(file), n}));
}

Answer<std::vector<MacroInfo>> BusBackend::listMacros() {
    Answer<std::vector<MacroInfo>> answer;
    const QDBusMessage reply = call(bus_, "ListMacros");
    if ((answer.error = errorOf(reply)))
        return answer;
    // The reply is an array of a{sv} maps, one per macro, which Qt leaves as a QDBusArgument to be
    // read element by element between beginArray and endArray. Each field is unwrapped with plain;
    // a missing one reads as 0, false or an empty name.
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QVariantMap m;
        list >> m;
        answer.value.push_back({plain(m.value(QStringLiteral("index"))).toInt(),
                                plain(m.value(QStringLiteral("name"))).toString().toStdString(),
                                plain(m.value(QStringLiteral("events"))).toInt(),
                                plain(m.value(QStringLiteral("repeat"))).toBool(),
                                plain(m.value(QStringLiteral("repeatCount"))).toInt()});
    }
    list.endArray();
    return answer;
}

Error BusBackend::exportMacros(const std::filesystem::path& file) {
    if (auto problem = nameTheDriverCannotTake(file))
        return problem;
    return errorOf(call(bus_, "ExportMacros", {fileArgument(file)}));
}

Error BusBackend::importMacros(const std::filesystem::path& file) {
    if (auto problem = nameTheDriverCannotTake(file))
        return problem;
    return errorOf(call(bus_, "ImportMacros", {fileArgument(file)}));
}

Answer<AppRulesRead> BusBackend::listAppRules() {
    Answer<AppRulesRead> answer;
    const QDBusMessage reply = call(bus_, "ListApplicationRules");
    if ((answer.error = errorOf(reply)))
        return answer;
    const QVariantList arguments = reply.arguments();
    // ListApplicationRules answers three values: the on/off switch, an array of (name, profile)
    // structures and a problem text. Any other count is refused before the array is touched, since
    // at(1) and at(2) would not exist.
    if (arguments.size() != 3) {
        answer.error = "the driver's answer is not a list of application rules";
        return answer;
    }
    answer.value.rules.enabled = arguments.at(0).toBool();
    const QDBusArgument rules = arguments.at(1).value<QDBusArgument>();
    rules.beginArray();
    while (!rules.atEnd()) {
        QString name;
        std::int32_t profile = 0;
        rules.beginStructure();
        // Each element is a structure of a string and an int32, read in that order between
        // beginStructure and endStructure.
        rules >> name >> profile;
        rules.endStructure();
        answer.value.rules.rules.push_back({name.toStdString(), profile});
    }
    rules.endArray();
    // The problem text is passed on as it came; the commands print it only when it is not empty.
    answer.value.problem = arguments.at(2).toString().toStdString();
    return answer;
}

Error BusBackend::addAppRule(const std::string& name, std::int32_t profile) {
    if (auto problem = appNameTheDriverCannotTake(name))
        return problem;
    // The name goes as a QString decoded from UTF-8, which the check above guarantees the name is.
    return errorOf(call(bus_, "AddApplicationRule", {QString::fromStdString(name), profile}));
}

Error BusBackend::removeAppRule(const std::string& name) {
    if (auto problem = appNameTheDriverCannotTake(name))
        return problem;
    return errorOf(call(bus_, "RemoveApplicationRule", {QString::fromStdString(name)}));
}

Error BusBackend::enableAppRules(bool enabled) {
    return errorOf(call(bus_, "EnableApplicationRules", {enabled}));
}

} // namespace zeb::ctl
