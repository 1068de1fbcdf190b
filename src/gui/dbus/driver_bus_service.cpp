#include "gui/dbus/driver_bus_service.h"

#include "core/app/save_failure.h"
#include "core/app/session_bus_message.h"
#include "core/settings/profile_check.h"
#include "core/settings/profile_fields.h"
#include "core/settings/profile_store.h"
#include "gui/dbus/dbus_read_limits.h"
#include "gui/qt_text.h"
#include "gui/ui/zeb_gmouse_dlg.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace zeb::gui {

static_assert(std::string_view(kDriverBusInterface) == "org.zeb.GMouse1", "the Q_CLASSINFO above names it");

namespace {

constexpr std::int32_t kFirstProfile = 1;
constexpr std::int32_t kLastProfile = 5;

// Bounds of what a caller may send. A profile has 22 keys; the longest value zeb-gmouse-ctl takes is a
// function name or a number of a few characters, so a longer text is no value. An error reply quotes at
// most a short piece of an argument, however long the argument was.
constexpr qsizetype kMaxProfileValues = 22;
constexpr qsizetype kMaxValueText = 64;
constexpr qsizetype kMaxQuoted = 80;
constexpr qsizetype kMaxErrorText = 400;

// `text`, cut after `limit` characters (never inside a surrogate pair) with an ellipsis showing the cut.
QString shortened(const QString& text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

std::string quoted(const QString& text) {
    return shortened(text, kMaxQuoted).toStdString();
}

// A value of SetProfileValues as zeb-gmouse-ctl takes it from the command line: text, or a number.
std::optional<std::string> valueText(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().toStdString();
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
        return value.toBool() ? "1" : "0";
    default:
        return std::nullopt;
    }
}

} // namespace

DriverBusService::DriverBusService(CZEB_GMouseDlg& dialog, platform::PrivateProfile& ini, QObject* parent)
    : QObject(parent), dialog_(dialog), ini_(ini), bus_(QString()) {
    qDBusRegisterMetaType<QList<QVariantMap>>();
    connect(&dialog_, &CZEB_GMouseDlg::profileWritten, this, &DriverBusService::ProfileChanged);
    // Every change of what the properties say passes through one of these on the window thread.
    connect(&dialog_, &CZEB_GMouseDlg::profileWritten, this, &DriverBusService::announcePropertyChanges);
    connect(&dialog_, &CZEB_GMouseDlg::shownStateChanged, this, &DriverBusService::announcePropertyChanges);
}

DriverBusService::~DriverBusService() {
    if (published_) {
        bus_.unregisterService(QString::fromLatin1(kDriverBusService));
        bus_.unregisterObject(QString::fromLatin1(kDriverBusPath));
    }
}

std::optional<std::string> DriverBusService::publish(QDBusConnection bus) {
    if (!bus.isConnected())
        return sessionBusUnavailableMessage(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                            bus.lastError().message().toStdString());
    // One huge message must not stop the connection from reading (see dbus_read_limits.h).
    keepReadingWhateverArrives(bus);
    if (!bus.registerObject(QString::fromLatin1(kDriverBusPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties))
        return "cannot export " + std::string(kDriverBusPath) + " on the session bus";
    if (!bus.registerService(QString::fromLatin1(kDriverBusService))) {
        bus.unregisterObject(QString::fromLatin1(kDriverBusPath));
        return std::string(kDriverBusService) + " is taken on the session bus (another driver runs)";
    }
    bus_ = bus;
    published_ = true;
    announced_ = propertyValues();
    return std::nullopt;
}

QVariantMap DriverBusService::propertyValues() const {
    return {{QStringLiteral("Connected"), connected()},       {QStringLiteral("DevicePath"), devicePath()},
            {QStringLiteral("AccessDenied"), accessDenied()}, {QStringLiteral("CurrentProfile"), currentProfile()},
            {QStringLiteral("Language"), language()},         {QStringLiteral("Armed"), armed()},
            {QStringLiteral("ConfigPath"), configPath()}};
}

void DriverBusService::announcePropertyChanges() {
    if (!published_)
        return;
    const QVariantMap now = propertyValues();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    announced_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kDriverBusPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kDriverBusInterface) << changed << QStringList();
    bus_.send(signal);
}

// --- Properties ---

bool DriverBusService::connected() const {
    return dialog_.appState().connected;
}

QString DriverBusService::devicePath() const {
    return QString::fromStdString(dialog_.deviceLink().devicePath());
}

bool DriverBusService::accessDenied() const {
    return dialog_.deviceLink().accessDenied();
}

int DriverBusService::currentProfile() const {
    return dialog_.appState().currentProfile;
}

int DriverBusService::language() const {
    return dialog_.appState().language;
}

bool DriverBusService::armed() const {
    return dialog_.appState().armed;
}

QString DriverBusService::configPath() const {
    return QString::fromStdString(dialog_.appState().configPath.string());
}

// --- Checks ---

bool DriverBusService::refuse(const char* errorName, const std::string& message) {
    sendErrorReply(QString::fromLatin1(errorName), shortened(QString::fromStdString(message), kMaxErrorText));
    return false;
}

bool DriverBusService::checkRunning() {
    if (dialog_.closing())
        return refuse(kDriverBusFailed, "the driver is ending");
    return true;
}

bool DriverBusService::checkProfile(int n) {
    if (!checkRunning())
        return false;
    if (n < kFirstProfile || n > kLastProfile)
        return refuse(kDriverBusInvalidArgs, "profile number must be 1..5, not " + std::to_string(n));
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
    if (!path.is_absolute())
        return refuse(kDriverBusInvalidArgs, "the file name must be absolute: " + quoted(file));
    return true;
}

bool DriverBusService::store(int n, const ProfileValues& values) {
    AppState& state = dialog_.appState();
    if (const SaveResult saved = ProfileStore(ini_).save(state.configPath, n, values); !saved.ok())
        return refuse(kDriverBusFailed, cannotWriteText(saved));
    if (n == state.currentProfile) {
        state.settings.assign(values);
        dialog_.invalidate(RepaintArea::WholeWindow);
        dialog_.updateNow();
    }
    Q_EMIT ProfileChanged(n);
    return true;
}

// --- Profiles ---

QVariantMap DriverBusService::GetProfile(int n) {
    QVariantMap map;
    if (!checkProfile(n))
        return map;
    for (const auto& [key, value] : profileFields(ProfileStore(ini_).load(dialog_.appState().configPath, n)))
        map.insert(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())), value);
    return map;
}

void DriverBusService::SetProfileValues(int n, const QVariantMap& values) {
    if (!checkProfile(n))
        return;
    if (values.size() > kMaxProfileValues) {
        refuse(kDriverBusInvalidArgs, "a profile has 22 values, not " + std::to_string(values.size()));
        return;
    }
    std::vector<std::pair<std::string, std::string>> changes;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto text = valueText(it.value());
        if (!text) {
            refuse(kDriverBusInvalidArgs, quoted(it.key()) + ": a number or a text is expected");
            return;
        }
        if (it.key().size() > kMaxValueText || text->size() > std::size_t(kMaxValueText)) {
            refuse(kDriverBusInvalidArgs, quoted(it.key()) + ": no profile key or value is that long");
            return;
        }
        changes.emplace_back(it.key().toStdString(), *text);
    }
    AppState& state = dialog_.appState();
    // From reading the profile to writing it back, no other writer of config.ini comes in between.
    const platform::PrivateProfile::WriteLock lock = ini_.lockForWriting(state.configPath);
    // The window's own profile, unsaved edits and all, when it shows profile n: it is saved with the change.
    ProfileValues profile =
        n == state.currentProfile ? state.settings.values() : ProfileStore(ini_).load(state.configPath, n);
    if (auto problem = applyProfileFields(profile, changes, dialog_.macros().macros.macroCount)) {
        refuse(kDriverBusInvalidArgs, *problem);
        return;
    }
    store(n, profile);
}

void DriverBusService::ApplyProfile(int n) {
    if (!checkProfile(n))
        return;
    AppState& state = dialog_.appState();
    if (!state.connected) {
        refuse(kDriverBusFailed, "the mouse is not connected");
        return;
    }
    // The mouse never gets a profile the window would refuse to import (one without a left click).
    if (auto problem = checkProfileToSend(ProfileStore(ini_).load(state.configPath, n))) {
        refuse(kDriverBusFailed, *problem);
        return;
    }
    // What a click on profile button n and then on Apply do.
    state.currentProfile = n;
    dialog_.config().LoadProfile(state.configPath, n, false);
    dialog_.invalidate(RepaintArea::WholeWindow);
    const WriteOutcome written = dialog_.writeAllSettings();
    dialog_.updateNow();
    // The window's status line says so too; the script learns it from its call, in the words the shell
    // tool uses when it writes the files itself.
    if (!written.ok())
        refuse(kDriverBusFailed, failedApplyText(written));
}

void DriverBusService::ExportProfile(int n, const QString& file) {
    std::filesystem::path path;
    if (!checkProfile(n) || !checkFile(file, path))
        return;
    ProfileStore profiles(ini_);
    if (const SaveResult saved =
            profiles.save(path, kExchangeProfileSection, profiles.load(dialog_.appState().configPath, n));
        !saved.ok())
        refuse(kDriverBusFailed, cannotWriteText(saved));
}

void DriverBusService::ImportProfile(const QString& file, int n) {
    std::filesystem::path path;
    if (!checkProfile(n) || !checkFile(file, path))
        return;
    ProfileValues values;
    if (auto problem = ProfileStore(ini_).readExport(path, values)) {
        refuse(kDriverBusInvalidArgs, QString::fromStdU16String(*problem).toStdString());
        return;
    }
    store(n, values);
}

// --- Macros ---

QList<QVariantMap> DriverBusService::ListMacros() {
    QList<QVariantMap> list;
    if (!checkRunning())
        return list;
    const MacroSet& macros = dialog_.macros().macros; // written on this thread only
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
    if (!checkFile(file, path))
        return;
    if (std::error_code why; !dialog_.macros().files.writeMacroFile(path, &why))
        refuse(kDriverBusFailed, cannotWriteText({path, why}));
}

void DriverBusService::ImportMacros(const QString& file) {
    std::filesystem::path path;
    if (!checkFile(file, path))
        return;
    MacroSubsystem& macros = dialog_.macros();
    if (macros.recorderState.recording) {
        refuse(kDriverBusFailed, "a macro is being recorded: stop the recording first");
        return;
    }
    // The import check the window applies: a damaged or foreign file changes nothing.
    if (const MacroFileCheck check = macros.panel.importMacros(path); !check.ok()) {
        refuse(kDriverBusInvalidArgs,
               path.string() + ": " +
                   QString::fromStdU16String(macroFileProblemText(check, kScriptLanguage)).toStdString());
        return;
    }
    dialog_.updateNow();
    // Saved at once, so the driver and the user macro file stay one.
    if (std::error_code why; !macros.files.writeMacroFile(macros.files.userMacroPath(), &why))
        refuse(kDriverBusFailed, cannotWriteText({macros.files.userMacroPath(), why}));
}

// --- Window ---

void DriverBusService::ShowWindow() {
    if (checkRunning())
        dialog_.restoreFromOtherStart();
}

void DriverBusService::Quit() {
    if (!checkRunning())
        return;
    // After the reply has gone out: the close routine ends the program.
    QMetaObject::invokeMethod(&dialog_, &CZEB_GMouseDlg::closeDriver, Qt::QueuedConnection);
}

} // namespace zeb::gui
