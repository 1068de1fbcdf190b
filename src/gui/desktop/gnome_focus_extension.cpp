/*
 * Keeps the shell's extension in line with the driver's application rules. start() subscribes to
 * rule changes, to the shell's ExtensionStateChanged signal and to the shell appearing on the bus,
 * and each of these leads into update(). update() asks the shell through blocking D-Bus calls and
 * reads the GSettings lists, then picks one State; when the shell does not know the extension, it
 * installs a per-user copy and lists the uuid. The record file links noteListing(), listUuid() and
 * giveBackList(), so only an entry the driver added is taken out again. It also tells the focus
 * watcher whether the extension runs.
 */
#include "gui/desktop/gnome_focus_extension.h"

#include "gui/desktop/gnome_shell_focus_watcher.h"
#include "platform/linux/gsettings_string_list.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace zeb::gui {

namespace {

const QString kShellService = QStringLiteral("org.gnome.Shell");
const QString kShellPath = QStringLiteral("/org/gnome/Shell");
const QString kExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The shell's ExtensionState numbers.
constexpr int kStateRunning = 1;
constexpr int kStateError = 3;
constexpr int kStateOutOfDate = 4;

// Copied one by one by installUserCopy; the first copy that fails ends the install with false.
const char* const kExtensionFiles[] = {"extension.js", "metadata.json"};

platform::GSettingsStringList shellList(const char* key) {
    return platform::GSettingsStringList("org.gnome.shell", key);
}

bool holds(const std::vector<std::string>& list, std::string_view entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// XDG_DATA_HOME / XDG_DATA_DIRS as the XDG rules read them: relative entries are ignored.
std::vector<std::filesystem::path> dataFolders() {
    // The user's folder comes first, because installUserCopy writes into front(): XDG_DATA_HOME,
    // or else $HOME/.local/share when XDG_DATA_HOME is unset or relative; when neither is
    // absolute, no user folder is added.
    std::vector<std::filesystem::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* user = std::getenv("HOME");
    if (home && *home == '/')
        folders.emplace_back(home);
    else if (user && *user == '/')
        folders.push_back(std::filesystem::path(user) / ".local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the XDG default pair.
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t from = 0;
    // from may reach list.size() so that the last field is read; empty fields such as the middle
    // of "a::b" and relative ones are skipped. For "/usr/share:rel": to=10 keeps "/usr/share",
    // then from=11, to=14, and 'r' is skipped; from=15 ends the loop.
    while (from <= list.size()) {
        const std::size_t to = std::min(list.find(':', from), list.size());
        if (to > from && list[from] == '/')
            folders.emplace_back(list.substr(from, to - from));
        from = to + 1;
    }
    return folders;
}

// Reads a number out of a D-Bus variant of the shell's info (it sends doubles).
int numberOf(const QVariant& value) {
    // A missing field gives -1, which equals none of the state numbers, so an absent state reads
    // as not running.
    return value.isValid() ? qRound(value.toDouble()) : -1;
}

} // namespace

GnomeFocusExtension::Places GnomeFocusExtension::placesFor(const std::filesystem::path& executableDir,
                                                           const std::filesystem::path& userFolder) {
    Places places;
    places.buildCopies = executableDir / "gnome-shell";
    // The prefix is the executable folder's parent: for /opt/x/bin the installed copy is
    // /opt/x/share/gnome-shell/extensions/<uuid>.
    places.installedCopy = executableDir.parent_path() / "share/gnome-shell/extensions" / kUuid;
    for (const std::filesystem::path& folder : dataFolders())
        places.shellFolders.push_back(folder / "gnome-shell/extensions");
    places.recordFile = userFolder / ".zeb-gnome-extension";
    return places;
}

GnomeFocusExtension::GnomeFocusExtension(Driver& driver, GnomeShellFocusWatcher& watcher, Places places,
                                         QDBusConnection bus, QObject* parent)
    : QObject(parent), driver_(driver), watcher_(watcher), places_(std::move(places)), bus_(std::move(bus)) {}

GnomeFocusExtension::~GnomeFocusExtension() {
    // Only start() registers the observer, so only a started object removes it.
    if (started_)
        driver_.removeObserver(*this);
}

void GnomeFocusExtension::start() {
    if (started_)
        return;
    started_ = true;
    driver_.addObserver(*this);
    // The signal carries every extension's changes; the slot drops any other uuid.
    bus_.connect(kShellService, kShellPath, kExtensionsInterface, QStringLiteral("ExtensionStateChanged"), this,
                 SLOT(onExtensionStateChanged(QString, QVariantMap)));
    // A shell that comes (or comes back) after the driver is asked again.
    auto* shellWatch = new QDBusServiceWatcher(kShellService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // Each registration of the name, including a shell that restarts, runs update() again.
    connect(shellWatch, &QDBusServiceWatcher::serviceRegistered, this, &GnomeFocusExtension::update);
    update();
}

void GnomeFocusExtension::applicationRulesChanged() {
    update();
}

void GnomeFocusExtension::onExtensionStateChanged(const QString& uuid, const QVariantMap& info) {
    if (uuid != QLatin1String(kUuid))
        return;
    // The watcher learns the new state before update() looks at the full info again.
    watcher_.setExtensionRunning(numberOf(info.value(QStringLiteral("state"))) == kStateRunning);
    update();
}

QDBusMessage GnomeFocusExtension::shellCall(const QString& interface, const QString& method,
                                            const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kShellService, kShellPath, interface, method);
    call.setArguments(arguments);
    // The shell is the session's compositor: a bus that would start one on demand must not.
    call.setAutoStartService(false);
    // Blocks the window thread for up to kShellTimeout (2000 ms) per call, and one update() can
    // make several such calls.
    return bus_.call(call, QDBus::Block, static_cast<int>(kShellTimeout.count()));
}

void GnomeFocusExtension::update() {
    if (driver_.ended())
        return; // the driver has decided to end: nothing more is asked of the shell
    const AppRules& rules = driver_.applicationRules();
    // With rules off or none left, a listing the driver made is taken back and the shell is not
    // asked.
    if (!rules.enabled || rules.rules.empty()) {
        giveBackList();
        setState(State::Idle);
        return;
    }
    const QDBusMessage info =
        shellCall(kExtensionsInterface, QStringLiteral("GetExtensionInfo"), {QString::fromLatin1(kUuid)});
    // An error reply or a timeout gives Unavailable; nothing is retried until the next rule
    // change, shell signal or shell registration.
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().isEmpty()) {
        setState(State::Unavailable);
        return;
    }
    // a{sv}: QtDBus hands it over as a QVariantMap already, or as an argument still to be read.
    const QVariantMap fields = qdbus_cast<QVariantMap>(info.arguments().first());
    const QDBusMessage enabledReply = shellCall(kPropertiesInterface, QStringLiteral("Get"),
                                                {kExtensionsInterface, QStringLiteral("UserExtensionsEnabled")});
    // A failed or empty Get counts as on, so only an explicit false leads to ExtensionsOff.
    const bool userExtensionsOn = enabledReply.type() != QDBusMessage::ReplyMessage ||
                                  enabledReply.arguments().isEmpty() ||
                                  enabledReply.arguments().first().value<QDBusVariant>().variant().toBool();
    // An unreadable disabled list is treated as empty.
    const std::vector<std::string> switchedOff =
        shellList("disabled-extensions").read().value_or(std::vector<std::string>{});

    // An empty info map is the shell's answer for a uuid it does not know.
    if (fields.isEmpty()) {
        // Not known to this shell: a copy where it looks at its next start, and the uuid in its list.
        if (!shellFindsCopy() && !installUserCopy()) {
            setState(State::Unavailable);
            return;
        }
        if (!listUuid()) {
            setState(State::Unavailable);
            return;
        }
        if (!userExtensionsOn) {
            setState(State::ExtensionsOff);
            return;
        }
        setState(State::NextLogin);
        // Emitted once per object, even when the state leaves NextLogin and comes back.
        if (!nextLoginNoted_) {
            nextLoginNoted_ = true;
            Q_EMIT nextLoginNoted();
        }
        return;
    }
    const int shellState = numberOf(fields.value(QStringLiteral("state")));
    watcher_.setExtensionRunning(shellState == kStateRunning);
    // The order decides: running wins, then the global switch, then the error states, then the
    // user's own disable, so the driver never enables an extension the user switched off.
    if (shellState == kStateRunning)
        setState(State::Running);
    else if (!userExtensionsOn)
        setState(State::ExtensionsOff);
    else if (shellState == kStateError || shellState == kStateOutOfDate)
        setState(State::Failed);
    else if (holds(switchedOff, kUuid))
        setState(State::SwitchedOff);
    else if (state_ == State::Enabling)
        return; // asked already: the shell's signal says how it went
    else {
        // The shell puts the uuid into enabled-extensions itself: noted first, as the driver's doing.
        noteListing();
        const QDBusMessage enabled =
            shellCall(kExtensionsInterface, QStringLiteral("EnableExtension"), {QString::fromLatin1(kUuid)});
        // EnableExtension answers with a boolean; an error, an empty reply or false falls back to
        // listing for the next login.
        const bool asked = enabled.type() == QDBusMessage::ReplyMessage && !enabled.arguments().isEmpty() &&
                           enabled.arguments().first().toBool();
        if (asked)
            setState(State::Enabling);
        else
            setState(listUuid() ? State::NextLogin : State::Unavailable);
    }
}

void GnomeFocusExtension::setState(State state) {
    // Signals only a real change, so update() can call this with the same state again and again.
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

void GnomeFocusExtension::noteListing() {
    const std::optional<std::vector<std::string>> list = shellList("enabled-extensions").read();
    // When the list is unreadable or already holds the uuid, nothing is recorded, so an entry the
    // user made is never claimed.
    if (!list || holds(*list, kUuid))
        return;
    // Noted before the list changes: a driver ending in between takes out only an entry it may have made.
    std::error_code ignored;
    std::filesystem::create_directories(places_.recordFile.parent_path(), ignored);
    // Failures are ignored; giveBackList only checks that the file exists, not what it holds.
    std::ofstream(places_.recordFile) << "enabled-extensions\n";
}

bool GnomeFocusExtension::listUuid() {
    // Recorded before the write, so a crash between the two leaves a record and not an unowned
    // entry.
    noteListing();
    const platform::GSettingsStringList enabledList = shellList("enabled-extensions");
    std::optional<std::vector<std::string>> list = enabledList.read();
    if (!list)
        return false;
    if (holds(*list, kUuid))
        return true;
    list->emplace_back(kUuid);
    // Every existing entry is kept and the uuid is appended; the write's success is the result.
    return enabledList.write(*list);
}

void GnomeFocusExtension::giveBackList() {
    std::error_code error;
    // With no record, a uuid in the list is the user's and stays there.
    if (!std::filesystem::exists(places_.recordFile, error))
        return;
    const platform::GSettingsStringList enabledList = shellList("enabled-extensions");
    std::optional<std::vector<std::string>> list = enabledList.read();
    if (!list)
        return;
    if (holds(*list, kUuid)) {
        // std::erase removes every copy of the uuid, not just the first.
        std::erase(*list, std::string(kUuid));
        if (!enabledList.write(*list))
            return; // the record stays: the next time it goes out
    }
    // Also reached when the uuid was already gone from the list; once the list is as the user had
    // it, the record goes.
    std::filesystem::remove(places_.recordFile, error);
}

bool GnomeFocusExtension::shellFindsCopy() const {
    std::error_code error;
    return std::any_of(places_.shellFolders.begin(), places_.shellFolders.end(),
                       [&error](const std::filesystem::path& folder) {
                           // An unreadable folder counts as holding no copy.
                           return std::filesystem::is_regular_file(folder / kUuid / "metadata.json", error);
                       });
}

bool GnomeFocusExtension::installUserCopy() {
    // No folder to copy into, so nothing can be installed.
    if (places_.shellFolders.empty())
        return false;
    // GNOME Shell 45 and later load an ES module, earlier ones a legacy script.
    const QDBusMessage version =
        shellCall(kPropertiesInterface, QStringLiteral("Get"), {kShellService, QStringLiteral("ShellVersion")});
    int major = 0;
    // "46.2" gives major 46; an unreadable version leaves 0, which picks the 43 variant.
    if (version.type() == QDBusMessage::ReplyMessage && !version.arguments().isEmpty())
        major = version.arguments()
                    .first()
                    .value<QDBusVariant>()
                    .variant()
                    .toString()
                    .section(QLatin1Char('.'), 0, 0)
                    .toInt();
    const std::filesystem::path candidates[] = {places_.buildCopies / (major >= 45 ? "45" : "43") / kUuid,
                                                places_.installedCopy};
    std::error_code error;
    const auto source = std::find_if(std::begin(candidates), std::end(candidates), [&error](const auto& folder) {
        return std::filesystem::is_regular_file(folder / "metadata.json", error);
    });
    if (source == std::end(candidates))
        return false;
    // front() is the user's data folder when one was found in dataFolders().
    const std::filesystem::path target = places_.shellFolders.front() / kUuid;
    std::filesystem::create_directories(target, error);
    for (const char* file : kExtensionFiles) {
        // Overwrites an earlier copy so the files match the chosen source.
        std::filesystem::copy_file(*source / file, target / file, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) {
            std::fprintf(stderr, "ZEB_GMouse: cannot copy GNOME Shell's extension to %s: %s\n", target.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    return true;
}

} // namespace zeb::gui
