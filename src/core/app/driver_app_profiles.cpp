// The Driver's profiles that follow the application (see driver.h).

#include "core/app/driver.h"
#include "core/device/profile_switch.h"
#include "core/settings/profile_numbers.h"
#include "core/settings/profile_store.h"

#include <algorithm>
#include <cstdio>

namespace zeb {

// Carries out the profiles that follow the application. Focus watchers post each focused window to
// the driver's thread, where onWindowFocused records it and followFocusSoon schedules followFocus
// after kFocusQuietPeriod, tagged with a generation number. followFocus picks the rule's profile
// or CurConfig's, and gives up while a switch is held back or when the mouse already holds that
// profile. Otherwise it does the full settings write and tells the view and the observers. Changes
// to the rules go through AppRulesFile and then useRulesChange, which also applies the rules again
// to the window that has the focus.
std::filesystem::path Driver::applicationRulesPath() const {
    return appRulesPathFor(state_.exeDir);
}

void Driver::startFocusWatchers() {
    for (platform::FocusWatcher* watcher : services_.focusWatchers) {
        // Filled only by a start that fails; a watcher that fails without a reason stays silent,
        // and a failure never stops the remaining watchers from starting.
        std::string why;
        // A watcher's own thread hands the focus on to the driver's thread.
        if (!watcher->start([this](const FocusedWindow& window) { post([this, window] { onWindowFocused(window); }); },
                            &why) &&
            !why.empty())
            std::fprintf(stderr, "ZEB_GMouse: %s\n", why.c_str());
    }
}

void Driver::stopFocusWatchers() {
    for (platform::FocusWatcher* watcher : services_.focusWatchers)
        watcher->stop();
}

bool Driver::isOwnWindow(const FocusedWindow& window) const {
    // Without a process name reader, or for a window with no pid, no window counts as the driver's
    // own.
    return services_.processNames && window.pid != 0 && window.pid == services_.processNames->ownPid();
}

ApplicationNames Driver::namesOf(const FocusedWindow& window) const {
    ApplicationNames names;
    if (services_.processNames && window.pid != 0)
        names.process = services_.processNames->namesOf(window.pid);
    names.windowInstance = window.windowInstance;
    names.windowClass = window.windowClass;
    return names;
}

std::vector<ApplicationNames> Driver::openApplications() const {
    std::vector<ApplicationNames> found;
    for (const platform::FocusWatcher* watcher : services_.focusWatchers)
        for (const FocusedWindow& window : watcher->openWindows()) {
            if (isOwnWindow(window))
                continue;
            ApplicationNames names = namesOf(window);
            const std::string shown = names.shownName();
            // Windows with no name to show cannot be offered as an application, so they are
            // skipped.
            if (shown.empty())
                continue;
            // The first window seen for a name wins; later windows of the same application add
            // nothing.
            if (std::none_of(found.begin(), found.end(),
                             [&](const ApplicationNames& seen) { return sameAppName(seen.shownName(), shown); }))
                found.push_back(std::move(names));
        }
    // A stable sort keeps the watchers' order among names that compare equal.
    std::stable_sort(found.begin(), found.end(), [](const ApplicationNames& a, const ApplicationNames& b) {
        return appNameLess(a.shownName(), b.shownName());
    });
    return found;
}

bool Driver::followsFocus() const {
    // A rule's profile stays on the mouse only until the focus moves on, whatever the rules are by then.
    return (appRules_.enabled && !appRules_.rules.empty()) || followingRule_;
}

void Driver::onWindowFocused(const FocusedWindow& window) {
    if (state_.closed)
        return;
    if (isOwnWindow(window)) {
        // The driver's own window: the user came to the driver, no application left. A switch still
        // waiting for its quiet period is dropped, and the mouse keeps what it has.
        ++focusGeneration_;
        switchPending_ = false;
        return;
    }
    // The names are dropped here and rebuilt in followFocusSoon, so the process lookup runs only
    // when the focus is actually followed.
    focusedWindow_ = window;
    focusedNames_.reset();
    if (!followsFocus())
        return;
    followFocusSoon();
}

void Driver::followFocusSoon() {
    if (!focusedWindow_)
        return;
    if (!focusedNames_)
        focusedNames_ = namesOf(*focusedWindow_);
    switchPending_ = true;
    // For example, focus on A takes generation 5, and then B takes 6 within the quiet period; A's
    // follow-up then sees 5 != 6 and does nothing, so only B counts.
    const std::uint64_t generation = ++focusGeneration_;
    auto followUp = [this, generation] {
        if (generation == focusGeneration_)
            followFocus();
    };
    // Without postDelayed the follow-up runs at once, with no quiet period.
    if (services_.postDelayed)
        services_.postDelayed(kFocusQuietPeriod, std::move(followUp));
    else
        followUp();
}

bool Driver::switchHeldBack() const {
    if (macros_.recorderState.recording || dialogOpen_)
        return true;
    // Unsaved edits of the window: a switch would load another profile over them.
    return state_.settings.values() != ProfileStore(saves_).load(state_.configPath, state_.currentProfile);
}

bool Driver::mouseHoldsStoredProfile(std::int32_t n) const {
    if (n != state_.currentProfile || state_.settingsWriteFailed)
        return false;
    // Config6 is what the last write that reached the mouse gave it.
    const ProfileStore store(saves_);
    return store.load(state_.configPath, n) == store.load(state_.configPath, kAppliedProfileSection);
}

void Driver::followFocus() {
    if (state_.closed || !switchPending_ || !focusedNames_)
        return;
    // switchPending_ stays true here, so that heldBackEnded can schedule the switch again later.
    if (switchHeldBack())
        return; // still pending: heldBackEnded() or setDialogOpen(false) goes on
    switchPending_ = false;
    const AppRule* rule = appRules_.enabled ? ruleFor(appRules_, *focusedNames_) : nullptr;
    if (!rule && !followingRule_)
        return; // the mouse holds the user's own choice already
    const std::string application = rule ? rule->name : std::string{};
    std::int32_t target = rule ? rule->profile : config_.ReadCurrentProfile(state_.configPath);
    // For example, a CurConfig holding a number outside the profile range falls back to
    // kFirstProfile.
    if (target < kFirstProfile || target > kLastProfile)
        target = kFirstProfile;
    // Set before the check below, so that going back to the user's own profile ends the following
    // even when nothing needs writing.
    followingRule_ = rule != nullptr;
    if (mouseHoldsStoredProfile(target))
        return;
    zeb::selectProfile(state_, config_, target);
    // keepChosenProfile leaves CurConfig as the user chose it, so leaving the rule's application
    // can return to that profile.
    writer_.WriteAllSettings({.keepChosenProfile = true, .profileAsStored = true});
    if (DriverView* view = view_.load()) {
        view->showChanges();
        view->profileFollowedApplication(target, application);
    }
    for (DriverObserver* observer : observers_)
        observer->profileFollowedApplication(target, application);
    noteStatus();
}

void Driver::setDialogOpen(bool open) {
    dialogOpen_ = open;
    if (!open)
        heldBackEnded();
}

void Driver::heldBackEnded() {
    if (switchPending_ && !state_.closed)
        followFocusSoon();
}

ScriptResult Driver::useRulesChange(const AppRulesChange& change) {
    if (!change.ok())
        return ScriptRefusal{change.refusal == AppRulesChange::Refusal::InvalidArgument
                                 ? ScriptRefusal::Kind::InvalidArgument
                                 : ScriptRefusal::Kind::Failed,
                             change.text};
    // Clearing an earlier problem also counts as a change, since the rules now in use differ from
    // "none".
    const bool changed = appRules_ != change.rules || !appRulesProblem_.empty();
    appRules_ = change.rules;
    appRulesProblem_.clear();
    if (changed)
        for (DriverObserver* observer : observers_)
            observer->applicationRulesChanged();
    // The application that has the focus now gets, or loses, its rule's profile.
    if (followsFocus())
        followFocusSoon();
    return std::nullopt;
}

ScriptResult Driver::addApplicationRule(const std::string& name, std::int32_t profile) {
    if (auto refused = refuseUnlessRunning())
        return refused;
    // The running check comes first, so the rules file is never written once the driver has ended.
    return useRulesChange(AppRulesFile(services_.ini, applicationRulesPath()).add(name, profile));
}

ScriptResult Driver::removeApplicationRule(const std::string& name) {
    if (auto refused = refuseUnlessRunning())
        return refused;
    return useRulesChange(AppRulesFile(services_.ini, applicationRulesPath()).remove(name));
}

ScriptResult Driver::enableApplicationRules(bool enabled) {
    if (auto refused = refuseUnlessRunning())
        return refused;
    return useRulesChange(AppRulesFile(services_.ini, applicationRulesPath()).setEnabled(enabled));
}

} // namespace zeb
