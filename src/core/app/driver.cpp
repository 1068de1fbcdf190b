#include "core/app/driver.h"

#include "core/app/access_denied_message.h"
#include "core/device/command_set.h"
#include "core/device/profile_switch.h"
#include "core/macros/macro_file.h"
#include "core/settings/profile_fields.h"
#include "core/settings/profile_numbers.h"
#include "core/settings/profile_store.h"
#include "core/text/utf8.h"
#include "platform/api/virtual_keys.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace zeb {

namespace {

// Times Alt is released when the driver ends, so that no Alt stays held by a host action.
constexpr int kAltReleases = 7;
// Pause between finding the mouse and the first write to it.
constexpr std::chrono::milliseconds kSettleBeforeFirstWrite{5};
// Pointer speed the close routine leaves the desktop with.
constexpr int kPointerSpeedAtExit = 10;

bool samePathIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

ScriptRefusal invalidArgument(std::string text) {
    return {ScriptRefusal::Kind::InvalidArgument, std::move(text)};
}

ScriptRefusal failed(std::string text) {
    return {ScriptRefusal::Kind::Failed, std::move(text)};
}

} // namespace

// --- Repaint relay ---

void Driver::ViewRelay::invalidateMainWindow() {
    if (DriverView* view = driver_.view_.load())
        view->invalidateMainWindow();
    if (notesStatus_)
        driver_.post([driver = &driver_] { driver->noteStatus(); });
}

void Driver::ViewRelay::invalidatePromptBlink() {
    if (DriverView* view = driver_.view_.load())
        view->invalidatePromptBlink();
}

// --- Life ---

Driver::Driver(AppState& state, DriverServices services)
    : state_(state), services_(std::move(services)), messages_(services_.messages, state_.closed),
      config_(saves_, state_), macros_(state_, services_.ini, messages_, repaints_, services_.keyCapture, macroClock_),
      loader_(services_.ini, state_, layout_, messages_, *this),
      writer_(state_, config_, link_, services_.pointer, statusRepaints_, animations_),
      animations_(state_, animation_, repaints_, animationClock_),
      executor_(state_, macros_.macros, link_, config_, writer_, statusRepaints_, services_.input, services_.shell,
                services_.priority),
      reader_(state_, link_, statusRepaints_, services_.priority) {
    // The saver's thread: the driver's thread tells the user.
    saves_.setFailureListener([this](const SaveResult& failure) { post([this, failure] { onSaveFailed(failure); }); });
    // Any thread: observers hear of it on the driver's thread.
    writer_.setWrittenListener([this](std::int32_t profile) {
        post([this, profile] {
            for (DriverObserver* observer : observers_)
                observer->profileWritten(profile);
            noteStatus();
        });
    });
}

Driver::~Driver() {
    // A driver that never ran its close routine (a test's) writes nothing more either.
    saves_.end(std::chrono::milliseconds{0});
    stopFocusWatchers();
    if (services_.deviceWatcher)
        services_.deviceWatcher->stop();
    if (services_.powerWatcher)
        services_.powerWatcher->stop();
    stopDeviceThreads();
}

void Driver::attachView(DriverView& view) {
    view_ = &view;
}

void Driver::detachView() {
    // Nothing of the threads may reach a view that is going away: they stop first.
    stopDeviceThreads();
    animations_.stop();
    view_ = nullptr;
}

void Driver::addObserver(DriverObserver& observer) {
    observers_.push_back(&observer);
}

void Driver::removeObserver(DriverObserver& observer) {
    std::erase(observers_, &observer);
}

void Driver::post(std::function<void()> task) {
    if (services_.post)
        services_.post(std::move(task));
    else
        task();
}

void Driver::stopDeviceThreads() {
    // The reader first, so that no press reaches a stopped executor. Each stop joins its thread and does
    // nothing the second time.
    reader_.stop();
    executor_.stop();
}

Driver::StartOutcome Driver::start() {
    state_.closed = false; // a driver that starts has not ended, whatever an earlier driver of this state did
    state_.executorBusy = false;
    state_.stopRequest = false;
    reader_.start();
    executor_.start();
    animations_.startPromptBlink();

    state_.configPath = state_.exeDir / "config.ini";
    saves_.deferWritesOf(state_.configPath);
    // Temporary files of saves that a crash or a kill cut short; this is the only driver of the session.
    for (const std::filesystem::path& file :
         {state_.configPath, userMacroPathFor(state_.exeDir, 1), userMacroPathFor(state_.exeDir, 0)})
        services_.ini.sweepStaleTemporaryFiles(file);
    state_.currentProfile = config_.ReadCurrentProfile(state_.configPath);
    state_.language = config_.ReadLanguage(state_.configPath);
    config_.LoadProfile(state_.configPath, state_.currentProfile, false);
    // A damaged rules file is only told about: the driver runs as without rules.
    AppRulesRead rules = AppRulesFile(services_.ini, applicationRulesPath()).read();
    appRules_ = std::move(rules.rules);
    appRulesProblem_ = std::move(rules.problem);
    if (!appRulesProblem_.empty())
        std::fprintf(stderr, "%s\n", appRulesProblem_.c_str());

    // The skin folder is chosen by the program (beside it, or the installed one).
    if (state_.skinsDir.empty())
        state_.skinsDir = state_.exeDir / "skins";
    // A missing layout file runs the close routine; once it has run, nothing else of the start-up does.
    loadLayouts();
    if (!state_.closed)
        loader_.LoadWarningLayout();
    if (state_.closed)
        return StartOutcome::LayoutMissing;

    macros_.panel.loadUserMacros();
    if (state_.closed)
        return StartOutcome::Ended; // ended (a signal) while the missing-macro-file message was open

    state_.connected = DiscoverMouse(services_.bus, link_);
    if (!state_.connected || link_.accessDenied()) {
        // Plugged in but not ours to open: asking to plug it in would mislead.
        const bool denied = state_.connected;
        messages_.showMessage(denied ? accessDeniedMessage(state_.language, services_.udevRule)
                                     : plugInMessage(state_.language));
        close();
        return denied ? StartOutcome::AccessDenied : StartOutcome::NoMouse;
    }
    std::this_thread::sleep_for(kSettleBeforeFirstWrite);
    writer_.WriteAllSettings();

    if (services_.deviceWatcher)
        services_.deviceWatcher->start(
            [this](const platform::DeviceEvent& event) { post([this, event] { onDeviceEvent(event); }); });
    if (services_.powerWatcher)
        services_.powerWatcher->start([this](bool) { onPowerEvent(); });
    startFocusWatchers();
    noteStatus();
    return StartOutcome::Running;
}

void Driver::loadLayouts() {
    loader_.LoadMainLayout();
    if (!state_.closed)
        loader_.LoadColorLayout();
    if (!state_.closed)
        loader_.LoadAdvancedLayout();
}

void Driver::close() {
    if (state_.closed)
        return; // already ending: the mouse has been told once
    // From here on nothing of the driver acts: a playing macro ends with its keys released and the
    // mouse's presses are no longer taken, before the host and the mouse are told. Then the driver is
    // closed for whatever resumes after a message box or a dialog open now: the full settings write, the
    // saves and the pointer settings do nothing more, and no message box opens.
    stopDeviceThreads();
    state_.closed = true;
    for (int i = 0; i < kAltReleases; ++i)
        services_.input.key({platform::vk::Menu, 0, false}, false);
    if (link_.writeSide().handle)
        SendCommand(link_, DeviceCommand::HostExit, 0, 0);
    services_.pointer.restorePointerSpeed(kPointerSpeedAtExit);
    finish();
}

void Driver::closeAsProcessEnds() {
    if (state_.closed)
        return;
    // Nothing of the threads may reach the view from here on.
    stopDeviceThreads();
    animations_.stop();
    view_ = nullptr;
    close();
    if (services_.deviceWatcher)
        services_.deviceWatcher->stop();
    if (services_.powerWatcher)
        services_.powerWatcher->stop();
}

void Driver::closeAsProcessEndsOffItsThread(std::chrono::milliseconds patience) {
    if (services_.post) {
        struct Halt {
            std::mutex mutex;
            std::condition_variable changed;
            bool halted = false;
        };
        // Shared with the posted task, which may run after this returns (the wait ran out): it then halts
        // the driver's thread all the same, until the process ends.
        const auto halt = std::make_shared<Halt>();
        services_.post([halt] {
            std::unique_lock lock(halt->mutex);
            halt->halted = true;
            halt->changed.notify_all();
            halt->changed.wait(lock, [] { return false; });
        });
        std::unique_lock lock(halt->mutex);
        halt->changed.wait_for(lock, patience, [&] { return halt->halted; });
    }
    closeAsProcessEnds();
}

void Driver::finish() {
    stopDeviceThreads();
    stopFocusWatchers();
    state_.closed = true;
    // The user can no longer be told in the window: what could not be saved goes to the log.
    if (const SaveResult left = saves_.end(kLastSaveWait); !left.ok())
        std::fprintf(stderr, "ZEB_GMouse: %s\n", cannotWriteText(left).c_str());
    if (DriverView* view = view_.load())
        view->driverEnded();
}

// --- Verbs of the window ---

void Driver::selectProfile(std::int32_t n) {
    zeb::selectProfile(state_, config_, n);
    noteStatus();
}

WriteOutcome Driver::writeAllSettings() {
    const WriteOutcome written = writer_.WriteAllSettings();
    // The user's own choice from now on; a switch that waited for the edits to be applied goes ahead.
    followingRule_ = false;
    heldBackEnded();
    return written;
}

bool Driver::switchLanguage(Language language) {
    // Without its layout files the other language could only end the driver; VER_SEL would then end
    // every later start too. Refused before anything changes.
    if (!loader_.layoutFilesPresent(language)) {
        messages_.showMessage(kLayoutFileMissingMessage);
        return false;
    }
    state_.language = language;
    config_.WriteLanguage(state_.configPath, language);
    loadLayouts();
    loader_.LoadWarningLayout();
    macros_.panel.onLanguageSwitched();
    if (DriverView* view = view_.load())
        view->languageSwitched();
    noteStatus();
    return true;
}

void Driver::bringBackWindow() {
    if (state_.closed)
        return;
    if (DriverView* view = view_.load())
        view->bringBack();
}

// --- Events ---

void Driver::onDeviceEvent(const platform::DeviceEvent& event) {
    if (state_.closed || !samePathIgnoringCase(event.path, link_.devicePath()))
        return;
    if (event.change == platform::DeviceChange::Arrival) {
        if (!state_.connected)
            state_.connected = DiscoverMouse(services_.bus, link_);
        noteStatus();
        return;
    }
    // The mouse is gone: nothing can be sent to it, and the pointer speed is left as it is.
    state_.connected = false;
    noteStatus();
    finish();
}

void Driver::onSaveFailed(const SaveResult& failure) {
    if (state_.closed)
        return;
    // As a failed save of Apply is told: the message, and the status line until a full write goes through.
    state_.settingsWriteFailed = true;
    if (DriverView* view = view_.load())
        view->invalidateMainWindow();
    messages_.showMessage(saveFailureMessage(state_.language, failure));
}

void Driver::onPowerEvent() {
    // A rule's profile goes back to the mouse as it was, still not the user's choice.
    if (!state_.closed)
        writer_.WriteAllSettings({.keepChosenProfile = followingRule_});
}

DriverStatus Driver::status() const {
    std::int32_t level = state_.settings.dpiLevel;
    if (level < 0 || level >= kDpiLevelCount)
        level = 0; // as the mouse is sent
    return {state_.connected,
            link_.devicePath(),
            link_.accessDenied(),
            state_.currentProfile,
            state_.language,
            state_.armed,
            state_.configPath,
            level,
            state_.appliedDpiValue[static_cast<std::size_t>(level) + 1],
            state_.settingsWriteFailed};
}

void Driver::noteStatus() {
    DriverStatus now = status();
    if (announced_ == now)
        return;
    announced_ = now;
    for (DriverObserver* observer : observers_)
        observer->statusChanged(now);
}

// --- Verbs of scripts ---

ScriptResult Driver::refuseUnlessRunning() const {
    if (state_.closed)
        return failed("the driver is ending");
    return std::nullopt;
}

ScriptResult Driver::checkProfileNumber(std::int32_t n) const {
    if (auto refused = refuseUnlessRunning())
        return refused;
    if (n < kFirstProfile || n > kLastProfile)
        return invalidArgument("profile number must be 1..5, not " + std::to_string(n));
    return std::nullopt;
}

std::optional<ProfileValues> Driver::storedProfile(std::int32_t n, ScriptRefusal* refusal) const {
    if (auto refused = checkProfileNumber(n)) {
        if (refusal)
            *refusal = *refused;
        return std::nullopt;
    }
    return ProfileStore(saves_).load(state_.configPath, n);
}

ScriptResult Driver::storeProfile(std::int32_t n, const ProfileValues& values) {
    if (const SaveResult saved = ProfileStore(saves_).save(state_.configPath, n, values); !saved.ok())
        return failed(cannotWriteText(saved));
    if (n == state_.currentProfile) {
        state_.settings.assign(values);
        if (DriverView* view = view_.load())
            view->showChanges();
    }
    for (DriverObserver* observer : observers_)
        observer->profileStored(n);
    return std::nullopt;
}

ScriptResult Driver::setProfileValues(std::int32_t n, const std::vector<std::pair<std::string, std::string>>& changes) {
    if (auto refused = checkProfileNumber(n))
        return refused;
    // Read through the saves that may still wait, so the change builds on what was asked for last. While the
    // driver runs it is the only writer of its files (others go through it or refuse), so the file's own
    // lock is not held from the read to the write: a lock held by another process must not stop this thread.
    // The window's own profile, unsaved edits and all, when it shows profile n: it is saved with the change.
    ProfileValues profile =
        n == state_.currentProfile ? state_.settings.values() : ProfileStore(saves_).load(state_.configPath, n);
    if (auto problem = applyProfileFields(profile, changes, macros_.macros.macroCount))
        return invalidArgument(*problem);
    return storeProfile(n, profile);
}

ScriptResult Driver::applyStoredProfile(std::int32_t n) {
    if (auto refused = checkProfileNumber(n))
        return refused;
    if (!state_.connected)
        return failed("the mouse is not connected");
    // The mouse never gets a profile the window would refuse to import (one without a left click).
    if (auto problem = checkProfileToSend(ProfileStore(saves_).load(state_.configPath, n)))
        return failed(*problem);
    // What a click on profile button n and then on Apply do.
    const WriteOutcome written = applyProfile(state_, config_, writer_, n);
    followingRule_ = false;
    if (DriverView* view = view_.load())
        view->showChanges();
    noteStatus();
    // The window's status line says so too; the script learns it from its call, in the words the shell
    // tool uses when it writes the files itself.
    if (!written.ok())
        return failed(failedApplyText(written));
    return std::nullopt;
}

ScriptResult Driver::exportProfile(std::int32_t n, const std::filesystem::path& file) {
    if (auto refused = checkProfileNumber(n))
        return refused;
    ProfileStore profiles(services_.ini);
    if (const SaveResult saved = profiles.save(file, kExchangeProfileSection, profiles.load(state_.configPath, n));
        !saved.ok())
        return failed(cannotWriteText(saved));
    return std::nullopt;
}

ScriptResult Driver::importProfile(const std::filesystem::path& file, std::int32_t n) {
    if (auto refused = checkProfileNumber(n))
        return refused;
    ProfileValues values;
    if (auto problem = ProfileStore(saves_).readExport(file, values))
        return invalidArgument(utf8FromUtf16(*problem));
    return storeProfile(n, values);
}

ScriptResult Driver::exportMacros(const std::filesystem::path& file) {
    if (auto refused = refuseUnlessRunning())
        return refused;
    if (std::error_code why; !macros_.files.writeMacroFile(file, &why))
        return failed(cannotWriteText({file, why}));
    return std::nullopt;
}

ScriptResult Driver::importMacros(const std::filesystem::path& file) {
    if (auto refused = refuseUnlessRunning())
        return refused;
    if (macros_.recorderState.recording)
        return failed("a macro is being recorded: stop the recording first");
    // The import check the window applies: a damaged or foreign file changes nothing.
    if (const MacroFileCheck check = macros_.panel.importMacros(file); !check.ok())
        return invalidArgument(file.string() + ": " + utf8FromUtf16(macroFileProblemText(check, kScriptLanguage)));
    if (DriverView* view = view_.load())
        view->showChanges();
    // Saved at once, so the driver and the user macro file stay one.
    if (std::error_code why; !macros_.files.writeMacroFile(macros_.files.userMacroPath(), &why))
        return failed(cannotWriteText({macros_.files.userMacroPath(), why}));
    return std::nullopt;
}

} // namespace zeb
