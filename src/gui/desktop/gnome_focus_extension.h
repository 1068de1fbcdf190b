#pragma once

// Keeps the driver's GNOME Shell extension (focus@org.zeb.GMouse, see gnome_shell_focus_watcher.h) on while
// application rules exist and are on, on GNOME's Wayland session, and asks the shell for nothing otherwise.
//
// With rules on it asks org.gnome.Shell.Extensions for the extension: one the shell knows is enabled there
// (EnableExtension), unless the user switched it off in the Extensions app (it is then in disabled-extensions)
// or switched all extensions off (disable-user-extensions). One the shell does not know (installed during
// this login, or a build tree with no installed copy) can only load at the shell's next start: a per-user
// copy is put into ~/.local/share/gnome-shell/extensions/<uuid>/ where no folder the shell reads holds one,
// and the uuid goes into org.gnome.shell enabled-extensions, every entry of the user's kept. When the driver
// adds the uuid to that list it notes so in `recordFile`; turning the rules off (or removing the last rule)
// takes it out again, so the user's list is as the user had it. An entry the user made is never removed.
//
// What the user is to know is state(): the application profiles dialog shows it, and the first "from the
// next login" of a run goes to the status line (nextLoginNoted()).
//
// Window thread only (the Driver's observers and the shell's signals arrive there). The calls to the shell
// wait at most kShellTimeout.

#include "core/app/driver.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <filesystem>
#include <vector>

namespace zeb::gui {

class GnomeShellFocusWatcher;

class GnomeFocusExtension : public QObject, private DriverObserver {
    Q_OBJECT

public:
    static constexpr const char* kUuid = "focus@org.zeb.GMouse";
    static constexpr std::chrono::milliseconds kShellTimeout{2000};

    enum class State {
        Idle,          // no rule on: nothing asked of the shell
        Unavailable,   // no shell to ask, or no copy of the extension to install
        Running,       // the shell runs it: native windows are followed
        Enabling,      // asked to enable, not running yet
        NextLogin,     // listed (and copied) for the shell's next start
        ExtensionsOff, // the user switched every extension off (disable-user-extensions)
        SwitchedOff,   // the user switched this one off in the Extensions app (disabled-extensions)
        Failed,        // the shell holds it in an error state, or as made for another GNOME version
    };

    struct Places {
        // Copies to install from, the first that exists: the build tree's bin/gnome-shell/<43|45>/<uuid>
        // (its folder "gnome-shell" here, the variant chosen by the shell's version), the installed
        // <prefix>/share/gnome-shell/extensions/<uuid>.
        std::filesystem::path buildCopies;
        std::filesystem::path installedCopy;
        // The folders the shell reads extensions from: XDG_DATA_HOME's first (where the copy goes), then
        // XDG_DATA_DIRS', each ending in gnome-shell/extensions.
        std::vector<std::filesystem::path> shellFolders;
        // Present while the driver's uuid in enabled-extensions is the driver's doing.
        std::filesystem::path recordFile;
    };
    // The places of this process: its executable's folder and the user's environment.
    static Places placesFor(const std::filesystem::path& executableDir, const std::filesystem::path& userFolder);

    GnomeFocusExtension(Driver& driver, GnomeShellFocusWatcher& watcher, Places places,
                        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~GnomeFocusExtension() override;
    GnomeFocusExtension(const GnomeFocusExtension&) = delete;
    GnomeFocusExtension& operator=(const GnomeFocusExtension&) = delete;

    // Starts following the rules and the shell's news; looks at once.
    void start();
    State state() const { return state_; }

Q_SIGNALS:
    void stateChanged(GnomeFocusExtension::State state);
    // The first time in this run the extension was set up for the next login.
    void nextLoginNoted();

private Q_SLOTS:
    void onExtensionStateChanged(const QString& uuid, const QVariantMap& info);

private:
    void applicationRulesChanged() override;
    void update();
    void setState(State state);
    // The uuid out of enabled-extensions again when the driver put it there.
    void giveBackList();
    // Notes in recordFile that the uuid is not in enabled-extensions: what the driver does next puts it there.
    void noteListing();
    // The uuid into enabled-extensions, noted as the driver's when it was not there.
    bool listUuid();
    bool shellFindsCopy() const;
    bool installUserCopy();
    QDBusMessage shellCall(const QString& interface, const QString& method, const QVariantList& arguments);

    Driver& driver_;
    GnomeShellFocusWatcher& watcher_;
    Places places_;
    QDBusConnection bus_;
    State state_ = State::Idle;
    bool started_ = false;
    bool nextLoginNoted_ = false;
};

} // namespace zeb::gui
