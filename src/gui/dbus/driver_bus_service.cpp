/*
 * Serves the driver's D-Bus object. Each exported slot checks its arguments, and refuse() answers
 * a bad call with a D-Bus error reply; otherwise the slot hands the call to a Driver verb, and
 * done() turns that verb's ScriptResult into an error reply or success. publish() raises the
 * connection's read limits, exports the object, takes the service name and records the property
 * values as last announced. As a DriverObserver, the service turns the driver's notifications into
 * ProfileChanged and ApplicationRulesChanged, and into PropertiesChanged signals that carry only
 * the properties whose values changed.
 */
#include "gui/dbus/driver_bus_service.h"

#include "core/app/session_bus_message.h"
#include "core/settings/profile_fields.h"
#include "gui/dbus/dbus_read_limits.h"
#include "gui/qt_text.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace zeb::gui {

// Q_CLASSINFO needs a literal, so the build fails here if that literal and kDriverBusInterface,
// which PropertiesChanged sends, ever differ.
static_assert(std::string_view(kDriverBusInterface) == "org.zeb.GMouse1", "the Q_CLASSINFO above names it");

namespace {

// Bounds of what a caller may send. A profile has 22 keys; the longest value zeb-gmouse-ctl takes is a
// function name or a number of a few characters, so a longer text is no value. An error reply quotes at
// most a short piece of an argument, however long the argument was.
constexpr qsizetype kMaxProfileValues = 22;
// SetProfileValues applies this bound to both a key and its value text.
constexpr qsizetype kMaxValueText = 64;
// Bounds the piece of an argument quoted in a message. The whole reply text is bounded separately,
// because it can also carry the Driver's own refusal text.
constexpr qsizetype kMaxQuoted = 80;
constexpr qsizetype kMaxErrorText = 400;

// `text`, cut after `limit` characters (never inside a surrogate pair) with an ellipsis showing the cut.
QString shortened(const QString& text, qsizetype limit) {
    // A text at or under the limit comes back unchanged, with no ellipsis.
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // With limit 80 and a high surrogate at index 79, the result keeps 79 characters plus the
    // ellipsis, so no half pair is sent.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

std::string quoted(const QString& text) {
    return shortened(text, kMaxQuoted).toStdString();
}

// A value of SetProfileValues as zeb-gmouse-ctl takes it from the command line: text, or a number.
std::optional<std::string> valueText(const QVariant& value) {
    // Strings, integers of every width, bytes and booleans are accepted. Doubles, arrays, nested
    // variants and every other type give nullopt, and the call is refused.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    // A byte of 65 becomes "65".
    case QMetaType::UChar: // a D-Bus byte is a number, not a character
        return std::to_string(value.value<uchar>());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString().toStdString();
    case QMetaType::Bool:
        // True and false become "1" and "0", the same text a number would give.
        return value.toBool() ? "1" : "0";
    default:
        return std::nullopt;
    }
}

} // namespace

// BusAppRule travels as a (si) structure. The reader takes the fields in the order the writer puts
// them.
QDBusArgument& operator<<(QDBusArgument& argument, const BusAppRule& rule) {
    argument.beginStructure();
    argument << rule.name << rule.profile;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusAppRule& rule) {
    argument.beginStructure();
    argument >> rule.name >> rule.profile;
    argument.endStructure();
    return argument;
}

DriverBusService::DriverBusService(Driver& driver, QObject* parent)
    : QObject(parent), driver_(driver), bus_(QString()) {
    // These types appear in the slots' signatures, and the constructor always runs before publish
    // exports the object.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<BusAppRule>();
    qDBusRegisterMetaType<QList<BusAppRule>>();
    qDBusRegisterMetaType<BusValueMap>();
    // Every change of what the properties say reaches the observer on this thread.
    driver_.addObserver(*this);
}

// Once the observer is removed, no driver notification reaches the service during teardown. The
// name and object are released only if publish succeeded.
DriverBusService::~DriverBusService() {
    driver_.removeObserver(*this);
    if (published_) {
        bus_.unregisterService(QString::fromLatin1(kDriverBusService));
        bus_.unregisterObject(QString::fromLatin1(kDriverBusPath));
    }
}

std::optional<std::string> DriverBusService::publish(QDBusConnection bus) {
    // When the bus is not connected, nothing is exported, and the reason is built from the session
    // bus address and the bus error.
    if (!bus.isConnected())
        return sessionBusUnavailableMessage(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                            bus.lastError().message().toStdString());
    // One huge message must not stop the connection from reading (see dbus_read_limits.h).
    keepReadingWhateverArrives(bus);
    // The object is exported before the name is taken. If the name is taken, the export is undone
    // at 359, so nothing stays half published.
    if (!bus.registerObject(QString::fromLatin1(kDriverBusPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties))
        return "cannot export " + std::string(kDriverBusPath) + " on the session bus";
    if (!bus.registerService(QString::fromLatin1(kDriverBusService))) {
        bus.unregisterObject(QString::fromLatin1(kDriverBusPath));
        return std::string(kDriverBusService) + " is taken on the session bus (another driver runs)";
    }
    // bus_ and published_ are set only after both registrations succeed, so the destructor and
    // announcePropertyChanges touch only what was registered.
    bus_ = bus;
    published_ = true;
    // Because announced_ starts at the current values, the first PropertiesChanged carries only
    // changes made after publishing.
    announced_ = propertyValues();
    return std::nullopt;
}

QVariantMap DriverBusService::propertyValues() const {
    return {{QStringLiteral("Connected"), connected()},       {QStringLiteral("DevicePath"), devicePath()},
            {QStringLiteral("AccessDenied"), accessDenied()}, {QStringLiteral("CurrentProfile"), currentProfile()},
            {QStringLiteral("Language"), language()},         {QStringLiteral("Armed"), armed()},
            {QStringLiteral("ConfigPath"), configPath()}};
}

// Writing a profile to the mouse and storing it (383) both emit ProfileChanged with the profile
// number.
void DriverBusService::profileWritten(std::int32_t profile) {
    Q_EMIT ProfileChanged(profile);
}

// The status passed in is not read; the properties are read again and compared with those last
// announced.
void DriverBusService::statusChanged(const DriverStatus&) {
    announcePropertyChanges();
}

void DriverBusService::profileStored(std::int32_t profile) {
    Q_EMIT ProfileChanged(profile);
}

void DriverBusService::applicationRulesChanged() {
    Q_EMIT ApplicationRulesChanged();
}

void DriverBusService::announcePropertyChanges() {
    // Before publish, nothing is sent and announced_ is not touched.
    if (!published_)
        return;
    const QVariantMap now = propertyValues();
    QVariantMap changed;
    // If only Armed went from false to true, changed holds just {Armed: true}. If nothing differs,
    // no signal goes out and announced_ is kept.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    announced_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kDriverBusPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow PropertiesChanged's signature (s a{sv} as): the interface name, the
    // changed values, and an empty list of invalidated properties.
    signal << QString::fromLatin1(kDriverBusInterface) << changed << QStringList();
    bus_.send(signal);
}

// --- Properties ---

bool DriverBusService::connected() const {
    return driver_.state().connected;
}

QString DriverBusService::devicePath() const {
    return QString::fromStdString(driver_.deviceLink().devicePath());
}

bool DriverBusService::accessDenied() const {
    return driver_.deviceLink().accessDenied();
}

int DriverBusService::currentProfile() const {
    return driver_.state().currentProfile;
}

int DriverBusService::language() const {
    return driver_.state().language;
}

bool DriverBusService::armed() const {
    return driver_.state().armed;
}

QString DriverBusService::configPath() const {
    return QString::fromStdString(driver_.state().configPath.string());
}

// --- Checks ---

bool DriverBusService::refuse(const char* errorName, const std::string& message) {
    // Through QDBusContext, QtDBus sends this error in place of the reply, so whatever the slot
    // returns after a refusal is discarded.
    sendErrorReply(QString::fromLatin1(errorName), shortened(QString::fromStdString(message), kMaxErrorText));
    return false;
}

bool DriverBusService::refuse(const ScriptRefusal& refusal) {
    // An InvalidArgument refusal becomes the invalid-arguments error; every other kind becomes the
    // general failure error.
    return refuse(refusal.kind == ScriptRefusal::Kind::InvalidArgument ? kDriverBusInvalidArgs : kDriverBusFailed,
                  refusal.text);
}

bool DriverBusService::done(const ScriptResult& result) {
    // An empty result means the Driver accepted the call. A held refusal is sent as an error
    // reply.
    return result ? refuse(*result) : true;
}

bool DriverBusService::checkRunning() {
    // Every check starts here, so a call that arrives while the driver is ending is refused before
    // its arguments are examined.
    if (driver_.ended())
        return refuse(kDriverBusFailed, "the driver is ending");
    return true;
}

bool DriverBusService::checkFile(const QString& file, std::filesystem::path& path) {
    if (!checkRunning())
        return false;
    // No path is longer than PATH_MAX bytes; the length in characters is a lower bound, known at no cost.
    if (file.size() >= PATH_MAX || file.toUtf8().size() >= PATH_MAX)
        return refuse(kDriverBusInvalidArgs,
                      "the file name is longer than a path can be (" + std::to_string(file.size()) + " characters)");
    path = std::filesystem::path(file.toStdString());
    // A relative name is refused. Its quote is shortened: a 300-character name shows its first 80
    // characters and an ellipsis.
    if (!path.is_absolute())
        return refuse(kDriverBusInvalidArgs, "the file name must be absolute: " + quoted(file));
    return true;
}

bool DriverBusService::checkAppName(const QString& name, std::string& text) {
    if (!checkRunning())
        return false;
    // A UTF-16 code unit is at least one UTF-8 byte: the length in characters is a lower bound, known at no
    // cost.
    if (name.size() > qsizetype(kMaxAppNameBytes) || name.toUtf8().size() > qsizetype(kMaxAppNameBytes))
        return refuse(kDriverBusInvalidArgs, "an application name must be at most " + std::to_string(kMaxAppNameBytes) +
                                                 " bytes long: " + quoted(name));
    // The conversion to UTF-8 runs only after both length checks have passed.
    text = name.toStdString();
    return true;
}

// --- Profiles ---

QVariantMap DriverBusService::GetProfile(int n) {
    // On a refusal, the empty map is discarded and the error reply goes out in its place.
    QVariantMap map;
    ScriptRefusal refusal;
    const std::optional<ProfileValues> profile = driver_.storedProfile(n, &refusal);
    if (!profile) {
        refuse(refusal);
        return map;
    }
    // Profile field names become keys through Latin-1, with their values unchanged.
    for (const auto& [key, value] : profileFields(*profile))
        map.insert(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())), value);
    return map;
}

void DriverBusService::SetProfileValues(int n, const BusValueMap& map) {
    // The profile number is checked first, so a bad number is reported even when the map is also
    // too big.
    if (!done(driver_.checkProfileNumber(n)))
        return;
    const QVariantMap& values = map.values;
    if (map.more) {
        refuse(kDriverBusInvalidArgs,
               "a profile has 22 values; this call sends more than " + std::to_string(BusValueMap::kMaxEntries));
        return;
    }
    // Equal keys were merged while reading, so this counts distinct keys.
    if (values.size() > kMaxProfileValues) {
        refuse(kDriverBusInvalidArgs, "a profile has 22 values, not " + std::to_string(values.size()));
        return;
    }
    std::vector<std::pair<std::string, std::string>> changes;
    // Each entry is checked before any change goes to the Driver, so when one entry is refused, no
    // change reaches it.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto text = valueText(it.value());
        if (!text) {
            refuse(kDriverBusInvalidArgs, quoted(it.key()) + ": a number or a text is expected");
            return;
        }
        // The key is measured in UTF-16 units and the value in UTF-8 bytes, both against 64.
        if (it.key().size() > kMaxValueText || text->size() > std::size_t(kMaxValueText)) {
            refuse(kDriverBusInvalidArgs, quoted(it.key()) + ": no profile key or value is that long");
            return;
        }
        changes.emplace_back(it.key().toStdString(), *text);
    }
    // Only here does the Driver see the changes; its own refusal, such as an unknown key, becomes
    // the error reply.
    done(driver_.setProfileValues(n, changes));
}

void DriverBusService::ApplyProfile(int n) {
    done(driver_.applyStoredProfile(n));
}

void DriverBusService::ExportProfile(int n, const QString& file) {
    std::filesystem::path path;
    // && stops at the first failed check, which has already sent its error reply, so the export
    // runs only when both checks pass.
    if (done(driver_.checkProfileNumber(n)) && checkFile(file, path))
        done(driver_.exportProfile(n, path));
}

void DriverBusService::ImportProfile(const QString& file, int n) {
    std::filesystem::path path;
    if (done(driver_.checkProfileNumber(n)) && checkFile(file, path))
        done(driver_.importProfile(path, n));
}

// --- Macros ---

QList<QVariantMap> DriverBusService::ListMacros() {
    QList<QVariantMap> list;
    if (!checkRunning())
        return list;
    const MacroSet& macros = driver_.macros().macros; // written on this thread only
    // Only the first macroCount slots are listed, numbered from 1 for callers.
    for (int i = 0; i < macros.macroCount; ++i) {
        const MacroRecord& r = macros.slots[static_cast<std::size_t>(i)];
        list.append(QVariantMap{{QStringLiteral("index"), i + 1},
                                {QStringLiteral("name"), toQString(macroName(r))},
                                {QStringLiteral("events"), int(r.eventCount)},
                                {QStringLiteral("repeat"), r.repeatEnabled != 0},
                                {QStringLiteral("repeatCount"), int(r.repeatCount)}});
    }
    return list;
}

void DriverBusService::ExportMacros(const QString& file) {
    std::filesystem::path path;
    if (checkFile(file, path))
        done(driver_.exportMacros(path));
}

void DriverBusService::ImportMacros(const QString& file) {
    std::filesystem::path path;
    if (checkFile(file, path))
        done(driver_.importMacros(path));
}

// --- Application rules ---

bool DriverBusService::ListApplicationRules(QList<BusAppRule>& rules, QString& problem) {
    if (!checkRunning())
        return false;
    const AppRules& now = driver_.applicationRules();
    for (const AppRule& rule : now.rules)
        rules.append({QString::fromStdString(rule.name), rule.profile});
    problem = QString::fromStdString(driver_.applicationRulesProblem());
    // QtDBus sends the return value first and the out arguments after it, so the reply is (b a(si)
    // s).
    return now.enabled;
}

void DriverBusService::AddApplicationRule(const QString& name, int n) {
    std::string text;
    // The profile number is checked before the name, so a call with both wrong reports the number.
    if (done(driver_.checkProfileNumber(n)) && checkAppName(name, text))
        done(driver_.addApplicationRule(text, n));
}

void DriverBusService::RemoveApplicationRule(const QString& name) {
    std::string text;
    if (checkAppName(name, text))
        done(driver_.removeApplicationRule(text));
}

void DriverBusService::EnableApplicationRules(bool enabled) {
    if (checkRunning())
        done(driver_.enableApplicationRules(enabled));
}

// --- Window ---

void DriverBusService::ShowWindow() {
    // A call made while the driver is ending gets an error reply and no window.
    if (checkRunning())
        driver_.bringBackWindow();
}

void DriverBusService::Quit() {
    if (!checkRunning())
        return;
    // After the reply has gone out: the close routine ends the program.
    QMetaObject::invokeMethod(
        this, [driver = &driver_] { driver->close(); }, Qt::QueuedConnection);
}

} // namespace zeb::gui
