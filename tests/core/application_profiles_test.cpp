// Profiles that follow the application, on a Driver on the virtual mouse: the focus watcher's events are
// the test's calls, the driver's thread is the test's own, and its single-shot timers run on a manual
// clock. A folder laid out as /proc gives the focused windows' processes.

#include "core/app/driver.h"
#include "core/settings/profile_store.h"
#include "core/skin/layout_loader.h"
#include "platform/fake/manual_focus_watcher.h"
#include "platform/linux/proc_process_names.h"
#include "support/device_fixture.h"
#include "support/driver_doubles.h"
#include "support/recording_driver_view.h"

#include <gtest/gtest.h>

#include <atomic>

#include <deque>
#include <map>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using Report = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Single-shot timers on a clock that moves only when the test says so.
class ManualTimers {
public:
    void add(std::chrono::milliseconds delay, std::function<void()> task) {
        due_.emplace(now_ + delay, std::move(task));
    }
    void advance(std::chrono::milliseconds by) {
        const std::chrono::milliseconds until = now_ + by;
        while (!due_.empty() && due_.begin()->first <= until) {
            auto next = due_.begin();
            now_ = next->first;
            std::function<void()> task = std::move(next->second);
            due_.erase(next);
            task();
        }
        now_ = until;
    }
    std::size_t waiting() const { return due_.size(); }

private:
    std::chrono::milliseconds now_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> due_;
};

class RecordingObserver : public DriverObserver {
public:
    void profileWritten(std::int32_t profile) override { written.push_back(profile); }
    void applicationRulesChanged() override { ++rulesChanged; }
    std::vector<std::int32_t> written;
    int rulesChanged = 0;
};

constexpr std::int64_t kOwnPid = 4242;
constexpr std::int64_t kFirefox = 100;
constexpr std::int64_t kWineGame = 200;
constexpr std::int64_t kProtonGame = 300;
constexpr std::int64_t kEditor = 400;

class ApplicationProfilesTest : public ::testing::Test, protected test::DriverDoubles {
protected:
    ApplicationProfilesTest() {
        useSkinWithoutCells();
        process(kFirefox, "/usr/lib/firefox/firefox", "/usr/lib/firefox/firefox\0"s);
        process(kWineGame, "/usr/lib/wine/wine64-preloader", "C:\\Games\\Foo\\Foo.exe\0"s);
        process(kProtonGame, "/opt/proton/files/bin/wine64-preloader",
                "Z:\\home\\me\\.steam\\steamapps\\common\\Bar\\bar.exe\0-dx12\0"s);
        process(kEditor, "/usr/bin/gedit", "gedit\0"s);
        process(kOwnPid, "/usr/bin/zeb-gmouse", "zeb-gmouse\0"s);
    }
    ~ApplicationProfilesTest() override { driver.reset(); }

    void process(std::int64_t pid, const std::string& exe, const std::string& cmdline) {
        const fs::path folder = dir / "proc" / std::to_string(pid);
        fs::create_directories(folder);
        fs::create_symlink(exe, folder / "exe");
        test::writeBytes(folder / "cmdline", cmdline);
    }

    void startDriver() {
        DriverServices services{mouse,    files ? *files : ini,
                                pointer,  input,
                                shell,    priority,
                                messages, keyCapture,
                                nullptr,  nullptr,
                                {},       [this](std::function<void()> task) {
                                    posted.push_back(std::move(task)); }};
        services.postDelayed = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            timers.add(delay, std::move(task));
        };
        services.processNames = &processes;
        services.focusWatchers = {&watcher};
        driver = std::make_unique<Driver>(state, std::move(services));
        driver->attachView(view);
        driver->addObserver(observer);
        ASSERT_EQ(driver->start(), Driver::StartOutcome::Running);
        runPosted();
        observer.written.clear();
        ASSERT_EQ(state.currentProfile.load(), 1);
        const ProfileStore store(ini);
        ASSERT_NE(store.load(config(), 1), store.load(config(), 3)) << "the sample's profiles differ";
        ASSERT_NE(store.load(config(), 1), store.load(config(), 2));
    }
    void runPosted() {
        while (!posted.empty()) {
            std::function<void()> task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
    // The focus moves to a window, and stays there past the quiet period.
    void focus(std::int64_t pid, std::string instance = {}, std::string windowClass = {}) {
        driver->onWindowFocused({pid, std::move(instance), std::move(windowClass)});
    }
    void settle() {
        timers.advance(kFocusQuietPeriod);
        runPosted();
    }
    std::vector<Report> reportsSince(std::size_t before) const {
        const auto all = mouse.featureReports();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }
    fs::path config() const { return dir / "config.ini"; }
    std::int32_t chosenProfile() { return ProfileStore(ini).currentProfile(config()); }
    // Config6 is what the mouse holds.
    bool mouseHoldsProfile(std::int32_t n) {
        const ProfileStore store(ini);
        return store.load(config(), 6) == store.load(config(), n);
    }

    platform::ProcProcessNameReader processes{dir / "proc", kOwnPid};
    platform::ManualFocusWatcher watcher;
    test::RecordingDriverView view;
    RecordingObserver observer;
    ManualTimers timers;
    std::deque<std::function<void()>> posted;
    platform::PrivateProfile* files = nullptr; // the driver's files when not `ini`; set before startDriver()
    std::unique_ptr<Driver> driver;
};

// A rule's application gets its profile by the full settings write, and leaving it gives back the user's
// own profile the same way; CurConfig keeps the user's choice throughout and Config6 what the mouse holds.
TEST_F(ApplicationProfilesTest, ARulesApplicationGetsItsProfileAndTheWayBackIsTheUsersOwn) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    EXPECT_EQ(timers.waiting(), 0u) << "no focus yet: nothing to follow";

    std::size_t before = mouse.featureReports().size();
    focus(kWineGame, "foo.exe", "Wine");
    timers.advance(kFocusQuietPeriod - 1ms);
    EXPECT_TRUE(reportsSince(before).empty()) << "the quiet period has not passed";
    timers.advance(1ms);
    runPosted();
    const std::vector<Report> toGame = reportsSince(before);
    EXPECT_FALSE(toGame.empty());
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_EQ(state.settings.values(), ProfileStore(ini).load(config(), 3)) << "the window shows profile 3";
    EXPECT_EQ(chosenProfile(), 1) << "CurConfig keeps the user's choice";
    EXPECT_TRUE(mouseHoldsProfile(3));
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{3}) << "the bus's ProfileChanged";
    ASSERT_EQ(view.followed.size(), 1u);
    EXPECT_EQ(view.followed[0], std::make_pair(std::int32_t{3}, "foo.exe"s));
    EXPECT_GE(view.changesShown, 1);
    EXPECT_EQ(driver->status().currentProfile, 3);

    // Woken from sleep, the mouse gets the game's profile again; the user's choice stays.
    const std::size_t resumed = mouse.featureReports().size();
    driver->onPowerEvent();
    EXPECT_EQ(reportsSince(resumed), toGame);
    EXPECT_EQ(chosenProfile(), 1);

    before = mouse.featureReports().size();
    focus(kFirefox, "Navigator", "firefox");
    settle();
    const std::vector<Report> back = reportsSince(before);
    EXPECT_FALSE(back.empty());
    EXPECT_NE(back, toGame);
    EXPECT_EQ(state.currentProfile.load(), 1);
    EXPECT_EQ(chosenProfile(), 1);
    EXPECT_TRUE(mouseHoldsProfile(1));
    EXPECT_EQ(observer.written, (std::vector<std::int32_t>{3, 3, 1}));
    ASSERT_EQ(view.followed.size(), 2u);
    EXPECT_EQ(view.followed[1], std::make_pair(std::int32_t{1}, ""s));

    // What each switch sent is the whole profile, as the user's own apply of it sends.
    before = mouse.featureReports().size();
    ASSERT_EQ(driver->applyStoredProfile(3), std::nullopt);
    EXPECT_EQ(reportsSince(before), toGame);
    before = mouse.featureReports().size();
    ASSERT_EQ(driver->applyStoredProfile(1), std::nullopt);
    EXPECT_EQ(reportsSince(before), back);
}

// Each name an application goes by finds its rule, in any case; a rule for the Proton game's .exe beats one
// for Wine's loader, which every Windows program shares.
TEST_F(ApplicationProfilesTest, EveryNameOfTheApplicationFindsItsRule) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("wine64-preloader", 4), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("BAR.EXE", 2), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("gedit", 5), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("Blender", 3), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("krita", 4), std::nullopt);
    struct Case {
        const char* what;
        FocusedWindow window;
        std::int32_t profile;
    };
    const Case cases[] = {
        {"the .exe of a Proton game's command line", {kProtonGame, "steam_app_1", "steam_app_1"}, 2},
        {"Wine's loader when its .exe has no rule", {kWineGame, "foo.exe", "Wine"}, 4},
        {"the executable's file name", {kEditor, "org.gnome.gedit", "Gedit"}, 5},
        {"the window's class, without a process", {0, "blender", "BLENDER"}, 3},
        {"the window's instance", {99999, "krita", "Krita-Main"}, 4},
        {"no rule: back to the user's profile", {kFirefox, "Navigator", "firefox"}, 1},
    };
    for (const Case& c : cases) {
        driver->onWindowFocused(c.window);
        settle();
        EXPECT_EQ(state.currentProfile.load(), c.profile) << c.what;
        EXPECT_TRUE(mouseHoldsProfile(c.profile)) << c.what;
    }
    EXPECT_EQ(chosenProfile(), 1);
}

// Alt+Tab through ten windows: one switch, for the last, once the focus has stayed there.
TEST_F(ApplicationProfilesTest, AFocusStormGivesOneSwitchForTheLastWindow) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("bar.exe", 2), std::nullopt);
    const std::size_t before = mouse.featureReports().size();
    const std::int64_t storm[] = {kWineGame, kFirefox,  kProtonGame, kEditor,  kWineGame,
                                  kFirefox,  kWineGame, kEditor,     kFirefox, kProtonGame};
    for (std::int64_t pid : storm) {
        focus(pid);
        timers.advance(kFocusQuietPeriod / 2);
    }
    EXPECT_TRUE(reportsSince(before).empty()) << "the focus never stayed for the quiet period";
    timers.advance(kFocusQuietPeriod / 2);
    runPosted();
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{2});
    EXPECT_EQ(view.followed.size(), 1u);
    timers.advance(10s);
    runPosted();
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{2}) << "no switch later for an earlier window";
}

// A switch to what the mouse already holds sends nothing and writes nothing: another window of the same
// game, a rule for the user's own profile, an application without a rule while the user's profile is on.
TEST_F(ApplicationProfilesTest, ASwitchThatChangesNothingSendsAndWritesNothing) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("gedit", 1), std::nullopt);
    focus(kWineGame);
    settle();
    ASSERT_EQ(state.currentProfile.load(), 3);
    observer.written.clear();
    view.followed.clear();

    const auto nothingHappens = [&](const char* what, auto&& step) {
        const std::size_t before = mouse.featureReports().size();
        const std::string files = readBytes(config()) + readBytes(driver->applicationRulesPath());
        step();
        settle();
        EXPECT_TRUE(reportsSince(before).empty()) << what;
        EXPECT_EQ(readBytes(config()) + readBytes(driver->applicationRulesPath()), files) << what;
        EXPECT_TRUE(observer.written.empty()) << what;
        EXPECT_TRUE(view.followed.empty()) << what;
    };
    nothingHappens("the same game again", [&] { focus(kWineGame, "other window"); });
    focus(kFirefox);
    settle();
    ASSERT_EQ(state.currentProfile.load(), 1);
    observer.written.clear();
    view.followed.clear();
    nothingHappens("another application without a rule", [&] { focus(kFirefox); });
    nothingHappens("a rule for the profile the mouse holds", [&] { focus(kEditor); });
    nothingHappens("back from it", [&] { focus(kFirefox); });
    ASSERT_EQ(driver->addApplicationRule("zeb-gmouse", 4), std::nullopt);
    settle();
    nothingHappens("the driver's own window, even with a rule's name",
                   [&] { focus(kOwnPid, "zeb-gmouse", "zeb-gmouse"); });
}

// The files as the driver's service reaches them, counting the writes of one file (any thread).
class WriteCountingProfile : public platform::PrivateProfile {
public:
    explicit WriteCountingProfile(fs::path counted) : counted_(std::move(counted)) {}
    bool writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                     const fs::path& file, std::error_code* why) override {
        count(file);
        return PrivateProfile::writeString(section, key, value, file, why);
    }
    bool writeStrings(std::u16string_view section, std::span<const Entry> entries, const fs::path& file,
                      std::error_code* why) override {
        count(file);
        return PrivateProfile::writeStrings(section, entries, file, why);
    }
    int takeWrites() { return writes_.exchange(0); }

private:
    void count(const fs::path& file) {
        if (file == counted_)
            ++writes_;
    }
    fs::path counted_;
    std::atomic<int> writes_{0};
};

// Each automatic switch writes config.ini once at most: Config6 gets what the mouse now holds, the profile
// just read from the file is not written back, and CurConfig stays. A switch to a profile whose values the
// mouse holds already (another number, the same settings) sends them but writes nothing, so a lock another
// process holds on the file never comes into it.
TEST_F(ApplicationProfilesTest, AnAutomaticSwitchWritesConfigIniOnceAtMostAndNotAtAllWhenNothingChanges) {
    ASSERT_TRUE(ProfileStore(ini).save(config(), 4, ProfileStore(ini).load(config(), 1)).ok());
    WriteCountingProfile counting(config());
    files = &counting;
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("gedit", 4), std::nullopt);
    counting.takeWrites();
    struct Step {
        const char* what;
        std::int64_t pid;
        std::int32_t profile;
        int writes;
    };
    const Step steps[] = {
        {"to a rule's profile", kWineGame, 3, 1},
        {"back to the user's own", kFirefox, 1, 1},
        {"to a rule's profile with the values the mouse holds", kEditor, 4, 0},
        {"back from it", kFirefox, 1, 0},
    };
    for (const Step& step : steps) {
        const std::size_t before = mouse.featureReports().size();
        const std::string bytes = readBytes(config());
        focus(step.pid);
        settle();
        EXPECT_EQ(state.currentProfile.load(), step.profile) << step.what;
        EXPECT_FALSE(reportsSince(before).empty()) << step.what << ": the mouse gets the profile";
        EXPECT_TRUE(mouseHoldsProfile(step.profile)) << step.what;
        EXPECT_EQ(chosenProfile(), 1) << step.what;
        EXPECT_EQ(counting.takeWrites(), step.writes) << step.what;
        if (step.writes == 0) {
            EXPECT_EQ(readBytes(config()), bytes) << step.what;
        }
    }
    driver.reset();
}

// No rule, or the feature off: focus changes start no timer and change nothing. Switched off while a
// rule's profile is on, the mouse goes back to the user's own.
TEST_F(ApplicationProfilesTest, WithoutRulesOrSwitchedOffNothingFollowsTheFocus) {
    startDriver();
    const std::size_t before = mouse.featureReports().size();
    const std::string files = readBytes(config());
    for (std::int64_t pid : {kWineGame, kFirefox, kProtonGame})
        focus(pid, "x", "y");
    EXPECT_EQ(timers.waiting(), 0u);

    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
    settle();
    focus(kWineGame);
    EXPECT_EQ(timers.waiting(), 0u);
    settle();
    EXPECT_TRUE(reportsSince(before).empty());
    EXPECT_EQ(readBytes(config()), files);
    EXPECT_TRUE(observer.written.empty());

    ASSERT_EQ(driver->enableApplicationRules(true), std::nullopt);
    settle();
    EXPECT_EQ(state.currentProfile.load(), 3) << "switched on: the focused game gets its profile";
    ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
    settle();
    EXPECT_EQ(state.currentProfile.load(), 1) << "switched off: back to the user's profile";
    EXPECT_TRUE(mouseHoldsProfile(1));
    EXPECT_EQ(observer.written, (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(chosenProfile(), 1);
}

// A recording, an open dialog of the driver or unsaved edits hold a switch back; once they end the mouse
// follows the focus that came meanwhile.
TEST_F(ApplicationProfilesTest, ASwitchWaitsForARecordingADialogAndUnsavedEdits) {
    struct Case {
        const char* what;
        std::function<void(Driver&)> hold;
        std::function<void(Driver&)> release;
    };
    const Case cases[] = {
        {"a recording", [](Driver& d) { d.macros().recorderState.recording = true; },
         [](Driver& d) {
             d.macros().recorderState.recording = false;
             d.heldBackEnded();
         }},
        {"a dialog", [](Driver& d) { d.setDialogOpen(true); }, [](Driver& d) { d.setDialogOpen(false); }},
        {"edits cancelled", [](Driver& d) { d.state().settings.fireTime = d.state().settings.fireTime + 8; },
         [](Driver& d) {
             d.selectProfile(d.state().currentProfile); // the window's Cancel loads the stored profile again
             d.heldBackEnded();
         }},
        {"edits applied", [](Driver& d) { d.state().settings.fireTime = d.state().settings.fireTime + 8; },
         [](Driver& d) { d.writeAllSettings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startDriver();
        ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
        c.hold(*driver);
        const std::size_t before = mouse.featureReports().size();
        focus(kWineGame);
        settle();
        timers.advance(5s);
        EXPECT_TRUE(reportsSince(before).empty());
        EXPECT_EQ(state.currentProfile.load(), 1);
        EXPECT_TRUE(view.followed.empty());

        c.release(*driver);
        settle();
        EXPECT_EQ(state.currentProfile.load(), 3);
        EXPECT_TRUE(mouseHoldsProfile(3));
        EXPECT_EQ(view.followed.size(), 1u);
        EXPECT_EQ(chosenProfile(), 1);

        driver.reset();
        view.followed.clear();
    }
}

// The user's own apply while a rule's profile is on makes it the user's choice: leaving the game keeps it.
TEST_F(ApplicationProfilesTest, TheUsersApplyDuringARuleBecomesTheProfileToGoBackTo) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    focus(kWineGame);
    settle();
    ASSERT_EQ(state.currentProfile.load(), 3);
    focus(kOwnPid); // the user comes to the driver's window
    driver->selectProfile(2);
    driver->writeAllSettings();
    EXPECT_EQ(chosenProfile(), 2);
    focus(kFirefox);
    settle();
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_TRUE(mouseHoldsProfile(2));
    EXPECT_EQ(view.followed.size(), 1u) << "nothing to go back to";
}

// A damaged rules file is reported and read as no rules: nothing follows the focus, and the file is left
// for the user to fix.
TEST_F(ApplicationProfilesTest, ADamagedRulesFileIsReportedAndNoRuleActs) {
    const std::string damaged = "[AppProfiles]\r\nVersion=1\r\nEnabled=1\r\nCount=1\r\nName1=foo.exe\r\nProfile1=9\r\n";
    test::writeBytes(appRulesPathFor(dir.path()), damaged);
    startDriver();
    EXPECT_NE(driver->applicationRulesProblem().find("Profile1 must be 1..5"), std::string::npos)
        << driver->applicationRulesProblem();
    EXPECT_TRUE(driver->applicationRules().rules.empty());
    const std::size_t before = mouse.featureReports().size();
    focus(kWineGame);
    settle();
    EXPECT_TRUE(reportsSince(before).empty());
    const ScriptResult refused = driver->addApplicationRule("bar.exe", 2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, ScriptRefusal::Kind::Failed);
    EXPECT_EQ(readBytes(appRulesPathFor(dir.path())), damaged);
    const ScriptResult badName = driver->addApplicationRule(" bar.exe", 2);
    ASSERT_TRUE(badName);
}

// The focus watchers report only while the driver runs: started with it, stopped by the close routine, and
// what they report arrives on the driver's thread.
TEST_F(ApplicationProfilesTest, TheFocusWatchersReportOnlyWhileTheDriverRuns) {
    EXPECT_FALSE(watcher.listening());
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    ASSERT_TRUE(watcher.listening());
    ASSERT_TRUE(watcher.focus({kWineGame, "foo.exe", "Wine"}));
    EXPECT_EQ(timers.waiting(), 0u) << "the report waits for the driver's thread";
    runPosted();
    settle();
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_TRUE(mouseHoldsProfile(3));

    driver->close();
    EXPECT_FALSE(watcher.listening()) << "the close routine stops the watchers";
    const std::size_t before = mouse.featureReports().size();
    EXPECT_FALSE(watcher.focus({kEditor, "gedit", "Gedit"}));
    driver->onWindowFocused({kFirefox, "Navigator", "firefox"});
    settle();
    EXPECT_EQ(reportsSince(before).size(), 0u) << "nothing reaches the mouse after the close routine";
    EXPECT_EQ(watcher.starts(), 1);
}

// The applications that have windows now, for choosing a rule: each once under the name a user knows it
// by, the driver's own windows and nameless ones left out, in alphabetical order without case.
TEST_F(ApplicationProfilesTest, TheOpenApplicationsAreListedOnceEachByTheirNames) {
    startDriver();
    watcher.setOpenWindows({{kFirefox, "Navigator", "firefox"},
                            {kOwnPid, "ZEB_GMouse", "ZEB_GMouse"},
                            {kWineGame, "foo.exe", "Wine"},
                            {kFirefox, "Dialog", "firefox"},
                            {0, "", ""},
                            {0, "blender", "Blender"},
                            {kEditor, "gedit", "Gedit"},
                            {kProtonGame, "steam_app_1", "steam_app_1"}});
    std::vector<std::string> shown;
    for (const ApplicationNames& names : driver->openApplications())
        shown.push_back(names.shownName());
    EXPECT_EQ(shown, (std::vector<std::string>{"bar.exe", "Blender", "firefox", "Foo.exe", "gedit"}));
}

// Observers hear of a change of the rules (the dialog and the bus show them), not of a refused one or one
// that leaves the rules as they were.
TEST_F(ApplicationProfilesTest, ObserversHearOfEachChangeOfTheRules) {
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.exe", 3), std::nullopt);
    EXPECT_EQ(observer.rulesChanged, 1);
    ASSERT_NE(driver->addApplicationRule("foo.exe", 9), std::nullopt);
    ASSERT_NE(driver->removeApplicationRule("none.exe"), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("FOO.EXE", 3), std::nullopt) << "the new spelling is a change";
    ASSERT_EQ(driver->enableApplicationRules(true), std::nullopt);
    EXPECT_EQ(observer.rulesChanged, 2);
    ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
    ASSERT_EQ(driver->removeApplicationRule("foo.exe"), std::nullopt);
    EXPECT_EQ(observer.rulesChanged, 4);
}

} // namespace
} // namespace zeb
