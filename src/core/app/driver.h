#pragma once

// Driver: the running driver without its window. It owns the state's subsystems — settings, the device
// link, the macros, the skin layout, the full settings write — and the reader, executor and animation
// threads, and offers the driver's verbs: start, select and apply a profile, switch the language, the
// scripts' profile and macro calls, device and power events, and the close routine. The window views it
// (DriverView) and turns the user's clicks into its verbs; the D-Bus service turns a script's calls into
// the same verbs; tests call them directly.
//
// start() brings the driver up in a fixed order that the subsystems rely on: the worker threads first,
// then the settings, the layouts, the macros, the search for the mouse (without it the user is told and
// the driver ends) and finally the whole profile written to the mouse.
//
// close() is the close routine, once per run: the mouse's presses are no longer taken and a playing macro
// ends with its keys released, Alt is released, the mouse is told the host has gone, the pointer speed is
// put back, and the view is told the driver has ended. From its start the driver is closed
// (AppState::closed): nothing sends, saves, sets or shows anything after it.
//
// Saves of config.ini never keep the driver's thread (or the executor's) waiting on another process's lock:
// one that cannot take it at once waits in memory (ConfigSaver) and is written when the lock is free, while
// the mouse gets its reports at once and everything the driver reads of the file shows the pending values.
// A pending save that finally fails is told on the driver's thread with the usual save failure. When the
// driver ends, what still waits gets a last try of at most kLastSaveWait before the end goes on; what could
// not be written by then is given up (a line on stderr) and nothing is written after it.
//
// Profiles that follow the application: while the feature is on and a rule names the application whose
// window has the focus, the mouse gets that rule's profile (the full settings write, CurConfig left as the
// user chose it); when the focus moves on to an application without a rule, the mouse goes back to the
// profile of CurConfig. A focus change waits for a quiet period (kFocusQuietPeriod) and only the last one
// of a storm counts; it is held back while a macro is recorded, a dialog of the driver is open or the window
// holds unsaved edits, and goes ahead once they end (heldBackEnded). The driver's own windows never cause
// a switch. A switch to what the mouse already holds sends and writes nothing. With no rule, or the
// feature off, nothing of this acts.
//
// Threads: one thread, the driver's (the window thread of the program), calls every verb; the device
// watcher's events are posted to it (DriverServices::post). The reader, executor and animation threads
// only change atomic state and ask the view for repaints. They are members declared after everything
// they use, so they stop before any of it is destroyed.

#include "core/actions/executor_thread.h"
#include "core/app/animation_state.h"
#include "core/app/animation_threads.h"
#include "core/app/focused_application.h"
#include "core/app/messages_until_ended.h"
#include "core/app/save_failure.h"
#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/device/reader_thread.h"
#include "core/device/settings_writer.h"
#include "core/macros/macro_subsystem.h"
#include "core/settings/app_rules.h"
#include "core/settings/app_state.h"
#include "core/settings/config_ini.h"
#include "core/settings/config_saver.h"
#include "core/settings/profile_settings.h"
#include "core/skin/layout_loader.h"
#include "core/skin/skin_layout.h"
#include "platform/api/device_watcher.h"
#include "platform/api/hid.h"
#include "platform/api/host_shell.h"
#include "platform/api/input_synthesizer.h"
#include "platform/api/pointer_settings.h"
#include "platform/api/power_watcher.h"
#include "platform/api/private_profile.h"
#include "platform/api/process_names.h"
#include "platform/api/thread_priority.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zeb {

// The system services the driver runs on. The program picks real ones, or the virtual mouse for the
// device; tests pick doubles. All must outlive the driver. The watchers are optional.
struct DriverServices {
    platform::HidBus& bus;
    platform::PrivateProfile& ini;
    platform::PointerSettings& pointer;
    platform::InputSynthesizer& input;
    platform::HostShell& shell;
    platform::ThreadPriority& priority;
    MessageSink& messages;
    KeyCaptureSink& keyCapture;
    platform::DeviceWatcher* deviceWatcher = nullptr;
    platform::PowerWatcher* powerWatcher = nullptr;
    // The udev rule a user without access to the mouse is told to install.
    std::filesystem::path udevRule;
    // Runs a task later on the driver's thread, from any thread. Empty: the task runs at once on the
    // calling thread (tests without an event loop).
    std::function<void(std::function<void()>)> post;
    // Runs a task on the driver's thread once `delay` has passed, as a single-shot timer does; the program
    // drops it when the driver goes away first. Empty: the task runs at once (no quiet period).
    std::function<void(std::chrono::milliseconds delay, std::function<void()>)> postDelayed = {};
    // The names of a focused window's process. Without it only the window's class matches a rule, and
    // every window counts as another application's.
    const platform::ProcessNameReader* processNames = nullptr;
    // Tell the driver which window has the focus (X11's active window, a compositor's script). Started
    // once the driver runs, stopped when it ends; a focus they report counts only while it runs.
    std::vector<platform::FocusWatcher*> focusWatchers = {};
};

// How long the focus must stay on one application before the mouse follows it.
inline constexpr std::chrono::milliseconds kFocusQuietPeriod{250};

// How long the end of the driver waits at most for saves of config.ini still pending (another process held
// its lock): long enough for a writer that is working to finish, short enough not to hold up a logout.
inline constexpr std::chrono::milliseconds kLastSaveWait{1000};

// What the driver needs from the window that shows it. The repaint requests of WindowSink come from any
// thread; the rest on the driver's thread.
class DriverView : public WindowSink {
public:
    // The driver changed what the window shows (a script's profile, an apply): paint it now.
    virtual void showChanges() = 0;
    // The language changed: the menus, the title and the macro controls follow.
    virtual void languageSwitched() = 0;
    // Brings the window back from the notification area or the task bar.
    virtual void bringBack() = 0;
    // The driver has ended (the close routine, or the mouse was unplugged): pop-ups, dialogs and the icon
    // go, and the program ends.
    virtual void driverEnded() = 0;
    // The mouse got profile `profile` because the focus moved: to `application`, the name of its rule, or
    // back to the user's own profile when `application` is empty. The window is shown the profile by
    // showChanges() before; this is for a short note.
    virtual void profileFollowedApplication(std::int32_t /*profile*/, const std::string& /*application*/) {}
};

// What scripts and the bus properties read of the driver.
struct DriverStatus {
    bool connected = false;
    std::string devicePath;
    bool accessDenied = false;
    std::int32_t currentProfile = 0;
    Language language = 0;
    bool armed = false;
    std::filesystem::path configPath;
    std::int32_t dpiLevel = 0; // the active level, 0..3, as the mouse was sent it
    std::int32_t dpiStep = 0;  // that level's DPI step as the mouse holds it (dpiFigureOfStep gives the DPI)
    bool writeFailed = false;  // the last full settings write did not reach the mouse or config.ini whole
    friend bool operator==(const DriverStatus&, const DriverStatus&) = default;
};

// Listeners of the driver besides its view (the D-Bus service). Called on the driver's thread.
class DriverObserver {
public:
    virtual ~DriverObserver() = default;
    // A full settings write sent profile `profile` to the mouse (the window's, the executor's next-profile
    // function's, a resume's or a script's).
    virtual void profileWritten(std::int32_t /*profile*/) {}
    // Something DriverStatus holds changed.
    virtual void statusChanged(const DriverStatus& /*status*/) {}
    // Stored profile `profile` was changed by a script (set or imported).
    virtual void profileStored(std::int32_t /*profile*/) {}
    // The application rules or their switch changed (a script's change, or the window's).
    virtual void applicationRulesChanged() {}
    // The mouse got profile `profile` because the focus moved: to `application`, the name of its rule, or
    // back to the user's own profile when `application` is empty. Heard before that write's profileWritten.
    virtual void profileFollowedApplication(std::int32_t /*profile*/, const std::string& /*application*/) {}
};

// Why a script's call changed nothing: a bad argument, or a failure of the driver, the mouse or a file.
struct ScriptRefusal {
    enum class Kind { InvalidArgument, Failed };
    Kind kind = Kind::Failed;
    std::string text; // one English line
};
using ScriptResult = std::optional<ScriptRefusal>; // nothing: done

class Driver : public CloseSink {
public:
    enum class StartOutcome {
        Running,
        NoMouse,       // the user was told to plug it in; the driver has ended
        AccessDenied,  // the mouse is there but this user may not open it; the driver has ended
        LayoutMissing, // a layout file of the skin is missing; the driver has ended
        Ended,         // ended while a start-up message was open (a signal, a logout)
    };

    Driver(AppState& state, DriverServices services);
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The window that shows the driver; before start(). detachView() stops the threads that would reach
    // it and forgets it (the window is going away).
    void attachView(DriverView& view);
    void detachView();
    // Observers are added and removed on the driver's thread; they must outlive their membership.
    void addObserver(DriverObserver& observer);
    void removeObserver(DriverObserver& observer);

    StartOutcome start();

    // The close routine (see above). Idempotent.
    void close();
    // The close routine as the process ends under the driver, with no return to the event loop (exit()
    // called by the toolkit when its display connection broke; see exit_goodbye.h): the threads stop, the
    // view is forgotten without being told (its window system may be gone, and the toolkit could end the
    // process again from inside exit()), the host and the mouse are told as close() tells them, and the
    // watchers stop. Nothing when the driver has already ended. Called on the driver's thread.
    void closeAsProcessEnds();
    // closeAsProcessEnds() from a thread other than the driver's, which is still running: the driver's thread
    // is first stopped where it next takes a posted task, so that the close routine never runs beside it,
    // and left there until the process ends; waited for `patience` at most (it may be busy, or waiting for
    // the calling thread itself), after which the close routine runs all the same. Without DriverServices::
    // post there is nothing to stop. The caller ends the process right after: the driver's thread never
    // comes back.
    void closeAsProcessEndsOffItsThread(std::chrono::milliseconds patience);
    void closeDriver() override { close(); }
    // The driver has ended (AppState::closed): the close routine has run, or the mouse was unplugged.
    bool ended() const { return state_.closed; }

    // --- Verbs of the window ---
    // Profile n is shown and edited; the mouse keeps its settings until the next full settings write.
    void selectProfile(std::int32_t n);
    // The full settings write of the current profile.
    WriteOutcome writeAllSettings();
    // Switches to the other language's layouts and macros, and keeps the choice in config.ini. Refused (the
    // user told, nothing changed) when that language's layout files are missing; false then.
    bool switchLanguage(Language language);
    // A later start of the program asked for the window.
    void bringBackWindow();

    // --- Verbs of scripts (the D-Bus service); English one-line refusals ---
    ScriptResult checkProfileNumber(std::int32_t n) const;
    std::optional<ProfileValues> storedProfile(std::int32_t n, ScriptRefusal* refusal = nullptr) const;
    // Changes keys of profile n; only what the change changes is checked. The shown profile takes unsaved
    // edits of the window along.
    ScriptResult setProfileValues(std::int32_t n, const std::vector<std::pair<std::string, std::string>>& changes);
    // Profile n becomes current and is sent to the mouse, as a click on its button and on Apply do; a stored
    // profile the window would refuse to import is not sent.
    ScriptResult applyStoredProfile(std::int32_t n);
    ScriptResult exportProfile(std::int32_t n, const std::filesystem::path& file);
    ScriptResult importProfile(const std::filesystem::path& file, std::int32_t n);
    ScriptResult exportMacros(const std::filesystem::path& file);
    ScriptResult importMacros(const std::filesystem::path& file);

    // --- Profiles that follow the application (see above) ---
    // The focus moved to `window` (driver thread; the desktop's focus watcher calls it).
    void onWindowFocused(const FocusedWindow& window);
    // A dialog of the driver opened or closed. While one is open no automatic switch happens.
    void setDialogOpen(bool open);
    // A recording ended, or the window's edits were applied or cancelled: a switch held back goes ahead
    // after the quiet period. The window's Apply (writeAllSettings) calls it itself.
    void heldBackEnded();
    // The rules as read at the start or changed since; none when the file is damaged or foreign, and then
    // the problem (English, one line naming the file; empty otherwise).
    const AppRules& applicationRules() const { return appRules_; }
    const std::string& applicationRulesProblem() const { return appRulesProblem_; }
    std::filesystem::path applicationRulesPath() const;
    // Changes of the rules file; the mouse follows the change at once for the application with the focus.
    ScriptResult addApplicationRule(const std::string& name, std::int32_t profile);
    ScriptResult removeApplicationRule(const std::string& name);
    ScriptResult enableApplicationRules(bool enabled);
    // The applications that have windows open now, as the focus watchers can list them (the driver's own
    // left out), each once, in the order of shownName() without regard to case.
    std::vector<ApplicationNames> openApplications() const;

    // --- Events ---
    // A device of the watcher came or went (on the driver's thread).
    void onDeviceEvent(const platform::DeviceEvent& event);
    // The computer woke from sleep: the mouse lost its settings.
    void onPowerEvent();
    // The status may have changed: observers hear of it when it did. Driver thread.
    void noteStatus();
    DriverStatus status() const;

    // --- Parts, for the window and the tests ---
    AppState& state() { return state_; }
    const SkinLayout& layout() const { return layout_; }
    MacroSubsystem& macros() { return macros_; }
    ConfigIni& config() { return config_; }
    DeviceLink& deviceLink() { return link_; }
    AnimationState& animation() { return animation_; }
    AnimationThreads& animations() { return animations_; }
    KeyCaptureSink& keyCapture() { return services_.keyCapture; }
    // The driver's message boxes: silent once it has ended.
    MessageSink& messages() { return messages_; }

private:
    // Forwards the repaint requests of the subsystems to the view, when there is one. With `notesStatus`,
    // the driver's thread also looks at the status afterwards (the reader arms, the executor switches).
    class ViewRelay : public WindowSink {
    public:
        ViewRelay(Driver& driver, bool notesStatus) : driver_(driver), notesStatus_(notesStatus) {}
        void invalidateMainWindow() override;
        void invalidatePromptBlink() override;

    private:
        Driver& driver_;
        bool notesStatus_;
    };

    ScriptResult storeProfile(std::int32_t n, const ProfileValues& values);
    void loadLayouts();
    void stopDeviceThreads();
    void startFocusWatchers();
    void stopFocusWatchers();
    // The driver has ended: threads stopped, closed, the view told.
    void finish();
    void post(std::function<void()> task);
    ScriptResult refuseUnlessRunning() const;
    bool isOwnWindow(const FocusedWindow& window) const;
    ApplicationNames namesOf(const FocusedWindow& window) const;
    bool followsFocus() const;
    void followFocusSoon();
    void followFocus();
    bool switchHeldBack() const;
    bool mouseHoldsStoredProfile(std::int32_t n) const;
    ScriptResult useRulesChange(const AppRulesChange& change);
    // A save of config.ini that had to wait failed in the end (driver thread).
    void onSaveFailed(const SaveResult& failure);

    AppState& state_;
    DriverServices services_;
    MessagesUntilEnded messages_;
    std::atomic<DriverView*> view_{nullptr};
    ViewRelay repaints_{*this, false};
    ViewRelay statusRepaints_{*this, true};
    std::vector<DriverObserver*> observers_;
    std::optional<DriverStatus> announced_;

    // Profiles that follow the application; driver thread.
    AppRules appRules_;
    std::string appRulesProblem_;
    std::optional<FocusedWindow> focusedWindow_; // the last window of another application that got the focus
    std::optional<ApplicationNames> focusedNames_;
    std::uint64_t focusGeneration_ = 0; // the delayed follow-up of older focus changes does nothing
    bool switchPending_ = false;        // a focus change waits for its quiet period or for what held it back
    bool dialogOpen_ = false;
    bool followingRule_ = false; // the mouse holds a rule's profile rather than the user's own choice

    AnimationState animation_;
    SkinLayout layout_;
    // config.ini as the driver reads and writes it; the other files pass through to services_.ini. Mutable as
    // the reference services_.ini is: the const verbs read the files through it.
    mutable ConfigSaver saves_{services_.ini};
    ConfigIni config_;
    DeviceLink link_;
    SteadyMillisecondClock macroClock_;
    MacroSubsystem macros_;
    SkinLayoutLoader loader_;
    SettingsWriter writer_;

    // Threads last: destroyed first, stopped before the state they use goes away. The reader stops before
    // the executor, so no press arrives at a stopped executor.
    SteadyAnimationClock animationClock_;
    AnimationThreads animations_;
    ExecutorThread executor_;
    ReaderThread reader_;
};

} // namespace zeb
