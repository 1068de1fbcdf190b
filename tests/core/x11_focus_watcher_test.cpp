// The X11 focus watcher on a virtual X server of each test's own, where the test plays the window manager
// (windows with a chosen WM_CLASS and _NET_WM_PID, _NET_ACTIVE_WINDOW on the root). First the watcher's own
// reports; then the whole way to the mouse: a Driver on the virtual mouse with the real watcher and the
// real /proc reader, its thread the test's own with real timers, and the virtual mouse's feature reports
// checked. A game is a child process started with a Wine-style command line. Skipped without Xvfb. The
// suites' names end in Threads: the ThreadSanitizer run takes them too.

#include "core/app/driver.h"
#include "core/app/exit_goodbye.h"
#include "core/settings/profile_store.h"
#include "core/ui/cell_ids.h"
#include "platform/linux/proc_process_names.h"
#include "platform/linux/x11_focus_watcher.h"
#include "support/driver_doubles.h"
#include "support/driver_thread_loop.h"
#include "support/own_x_server.h"
#include "support/recording_driver_view.h"
#include "support/window_manager_stand_in.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

extern char** environ;

namespace zeb {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using platform::FocusedWindow;
using Report = std::vector<std::uint8_t>;
using Window = test::WindowManagerStandIn::Window;
constexpr Window None = test::WindowManagerStandIn::kNoWindow;

// Generous: only a watcher or a driver that never gets there meets it.
constexpr std::chrono::milliseconds kPatience = 10s;

bool haveXvfb() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// A process that sleeps until killed, started with the arguments given (argv[0] included).
class ChildProcess {
public:
    ChildProcess(const char* program, std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        // posix_spawn returns once the program runs: /proc shows its own command line from then on.
        if (posix_spawn(&pid_, program, nullptr, nullptr, args.data(), environ) != 0)
            pid_ = -1;
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// What a watcher reported, in order; waits sleep on a condition.
class ReportedWindows {
public:
    platform::FocusWatcher::Listener listener() {
        return [this](const FocusedWindow& window) {
            {
                std::scoped_lock lock(mutex_);
                windows_.push_back(window);
            }
            changed_.notify_all();
        };
    }
    // True once `count` windows have been reported.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return windows_.size() >= count; });
    }
    std::vector<FocusedWindow> all() const {
        std::scoped_lock lock(mutex_);
        return windows_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FocusedWindow> windows_;
};

class X11FocusWatcherThreads : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveXvfb())
            GTEST_SKIP() << "no Xvfb";
        // Writes to a display that went away fail with EPIPE, as the program arranges for itself.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        wm = std::make_unique<test::WindowManagerStandIn>(server.name());
        ASSERT_TRUE(wm->connected());
    }

    test::OwnXServer server;
    std::unique_ptr<test::WindowManagerStandIn> wm;
};

// Each report is what the window says of itself, once per change of window: the window active at start
// first, a repeat of it nothing, a window without _NET_WM_PID its class only, and no window (the desktop's
// background) or a window gone before it could be read an unknown window. Changes that come faster than
// the watcher reads them count as the last one (the property holds only the last): each step waits for
// its report here.
TEST_F(X11FocusWatcherThreads, ReportsEachNewActiveWindowOnceWithItsPidAndClass) {
    const Window browser = wm->window(1234, "Navigator\0firefox\0"s);
    const Window viewer = wm->window(0, "xmessage\0Xmessage\0"s);
    const Window classWithoutEnd = wm->window(77, "term\0XTerm"s); // the last NUL missing
    const Window gone = wm->window(99, "splash\0Game\0"s);
    wm->destroy(gone);
    wm->activate(browser);
    wm->sync();

    ReportedWindows reported;
    platform::X11FocusWatcher watcher(server.name());
    std::string why;
    ASSERT_TRUE(watcher.start(reported.listener(), &why)) << why;
    ASSERT_TRUE(reported.waitFor(1));
    EXPECT_EQ(reported.all().back(), (FocusedWindow{1234, "Navigator", "firefox"})) << "the window active at start";

    // The same window again: nothing. The thread reads it as soon as it comes, long before the next step.
    wm->activate(browser);
    wm->sync();
    std::this_thread::sleep_for(100ms);

    struct Step {
        const char* what;
        Window active;
        FocusedWindow expected;
    };
    const Step steps[] = {
        {"a window without a pid", viewer, {0, "xmessage", "Xmessage"}},
        {"a class without its end", classWithoutEnd, {77, "term", "XTerm"}},
        {"a window gone meanwhile", gone, {}},
        {"the desktop's background", None, {}},
        {"the first window again", browser, {1234, "Navigator", "firefox"}},
    };
    std::size_t count = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        wm->activate(step.active);
        ASSERT_TRUE(reported.waitFor(++count));
        const std::vector<FocusedWindow> got = reported.all();
        ASSERT_EQ(got.size(), count) << "the repeated window was reported";
        EXPECT_EQ(got.back().pid, step.expected.pid);
        EXPECT_EQ(got.back().windowInstance, step.expected.windowInstance);
        EXPECT_EQ(got.back().windowClass, step.expected.windowClass);
    }

    // The managed windows, in the window manager's order; the one gone is left out.
    const std::vector<FocusedWindow> open = watcher.openWindows();
    EXPECT_EQ(open, (std::vector<FocusedWindow>{
                        {1234, "Navigator", "firefox"}, {0, "xmessage", "Xmessage"}, {77, "term", "XTerm"}}));
    watcher.stop();
}

// This machine's host name, as the watcher reads it.
std::string thisHost() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string inCapitals(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// A window whose WM_CLIENT_MACHINE names another host (a client started over `ssh -X`) is reported without
// its pid, in the focus reports and in the open windows alike: the pid names a process of that host. The
// host's name is this one's when it matches with case ignored or as the short form of a qualified name;
// a window that names no machine, or names it in a form that cannot be read, keeps its pid.
TEST_F(X11FocusWatcherThreads, AWindowOfAnotherMachineIsReportedWithoutItsPid) {
    const std::string host = thisHost();
    ASSERT_FALSE(host.empty());
    struct Case {
        const char* what;
        std::optional<std::string> machine; // none: no WM_CLIENT_MACHINE
        std::uint8_t format;
        std::int64_t reportedPid;
    };
    const std::int64_t pid = 4242;
    const Case cases[] = {
        {"another host", "otherhost", 8, 0},
        {"another host, fully qualified", "otherhost.example.org", 8, 0},
        {"a host whose name begins like this one's", host + "x", 8, 0},
        {"this host", host, 8, pid},
        {"this host in capitals", inCapitals(host), 8, pid},
        {"this host, qualified", host.find('.') == std::string::npos ? host + ".lan" : host, 8, pid},
        {"this host, NUL-ended", host + '\0', 8, pid},
        {"no machine named", std::nullopt, 8, pid},
        {"an empty name", ""s, 8, pid},
        {"another host as 32-bit values", "otherhos", 32, pid},
    };
    std::vector<Window> windows;
    for (const Case& c : cases) {
        windows.push_back(wm->window(pid, "xterm\0XTerm\0"s));
        if (c.machine)
            wm->setClientMachine(windows.back(), *c.machine, c.format == 8 ? XCB_ATOM_STRING : XCB_ATOM_CARDINAL,
                                 c.format);
    }

    ReportedWindows reported;
    platform::X11FocusWatcher watcher(server.name());
    std::string why;
    ASSERT_TRUE(watcher.start(reported.listener(), &why)) << why;
    const std::vector<FocusedWindow> open = watcher.openWindows();
    ASSERT_EQ(open.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        wm->activate(windows[i]);
        ASSERT_TRUE(reported.waitFor(i + 1));
        const FocusedWindow got = reported.all().back();
        EXPECT_EQ(got.pid, cases[i].reportedPid);
        EXPECT_EQ(got.windowInstance + "/" + got.windowClass, "xterm/XTerm");
        EXPECT_EQ(open[i].pid, cases[i].reportedPid) << "among the open windows";
        EXPECT_EQ(open[i].windowInstance + "/" + open[i].windowClass, "xterm/XTerm") << "among the open windows";
    }
}

// Through XWayland beside a watcher of the native windows, None (a native window took the focus) is left
// to that watcher: nothing is reported, and the X window that comes back after it is reported again.
TEST_F(X11FocusWatcherThreads, NoneCanBeLeftToTheWatcherOfNativeWindows) {
    const Window game = wm->window(1234, "steam_app_0\0steam_app_0\0"s);
    wm->activate(game);
    wm->sync();
    ReportedWindows reported;
    platform::X11FocusWatcher watcher(server.name(), platform::NoActiveWindow::LeaveToOtherWatchers);
    ASSERT_TRUE(watcher.start(reported.listener(), nullptr));
    ASSERT_TRUE(reported.waitFor(1));
    wm->activate(None);
    wm->sync();
    std::this_thread::sleep_for(100ms); // the watcher reads None on its own
    wm->activate(game);
    ASSERT_TRUE(reported.waitFor(2));
    const FocusedWindow gameWindow{1234, "steam_app_0", "steam_app_0"};
    EXPECT_EQ(reported.all(), (std::vector<FocusedWindow>{gameWindow, gameWindow}));
}

// Without a window manager nothing names an active window: nothing is reported until one does.
TEST_F(X11FocusWatcherThreads, WithoutAWindowManagerNothingIsReportedUntilOneNamesAWindow) {
    ReportedWindows reported;
    platform::X11FocusWatcher watcher(server.name());
    std::string why;
    ASSERT_TRUE(watcher.start(reported.listener(), &why)) << why;
    EXPECT_TRUE(watcher.openWindows().empty());
    const Window editor = wm->window(4321, "gedit\0Gedit\0"s);
    wm->activate(editor);
    ASSERT_TRUE(reported.waitFor(1));
    EXPECT_EQ(reported.all(), (std::vector<FocusedWindow>{{4321, "gedit", "Gedit"}}));
}

// stop() wakes the sleeping thread at once (it has no timeout to wait for) and the listener hears nothing
// after it; a stopped watcher starts again. A display that goes away ends the watcher's thread, not the
// process, and a start then says why it cannot watch.
TEST_F(X11FocusWatcherThreads, StopEndsTheWatcherAndTheDisplayGoingAwayEndsOnlyItsThread) {
    const Window browser = wm->window(1234, "Navigator\0firefox\0"s);
    const Window editor = wm->window(4321, "gedit\0Gedit\0"s);
    wm->activate(browser);
    wm->sync();
    platform::X11FocusWatcher watcher(server.name());
    ReportedWindows first;
    ASSERT_TRUE(watcher.start(first.listener(), nullptr));
    ASSERT_TRUE(first.waitFor(1));
    auto stopped = std::async(std::launch::async, [&] { watcher.stop(); });
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready) << "stop() hangs";
    wm->activate(editor);
    wm->sync();
    std::this_thread::sleep_for(200ms); // a running thread would have read it by now
    EXPECT_EQ(first.all().size(), 1u) << "a report after stop()";

    ReportedWindows second;
    ASSERT_TRUE(watcher.start(second.listener(), nullptr));
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(second.all().front(), (FocusedWindow{4321, "gedit", "Gedit"})) << "the window active at start";

    wm.reset();
    server.kill();
    auto stoppedAfterLoss = std::async(std::launch::async, [&] { watcher.stop(); });
    ASSERT_EQ(stoppedAfterLoss.wait_for(kPatience), std::future_status::ready) << "stop() hangs";
    EXPECT_TRUE(watcher.openWindows().empty());
    std::string why;
    EXPECT_FALSE(watcher.start([](const FocusedWindow&) {}, &why));
    EXPECT_NE(why.find("cannot open the X display " + server.name()), std::string::npos) << why;
}

// A focus watcher that notes what the real one reports on its way to the driver.
class NotingFocusWatcher : public platform::FocusWatcher {
public:
    explicit NotingFocusWatcher(platform::FocusWatcher& watcher) : watcher_(watcher) {}
    bool start(Listener listener, std::string* why) override {
        return watcher_.start(
            [this, listener = std::move(listener)](const FocusedWindow& window) {
                {
                    std::scoped_lock lock(mutex_);
                    reported_.push_back(window);
                }
                listener(window);
            },
            why);
    }
    void stop() override { watcher_.stop(); }
    std::vector<FocusedWindow> openWindows() const override { return watcher_.openWindows(); }
    std::vector<FocusedWindow> reported() const {
        std::scoped_lock lock(mutex_);
        return reported_;
    }

private:
    platform::FocusWatcher& watcher_;
    mutable std::mutex mutex_;
    std::vector<FocusedWindow> reported_;
};

class FocusFollowingOnXThreads : public X11FocusWatcherThreads, protected test::DriverDoubles {
protected:
    void SetUp() override {
        X11FocusWatcherThreads::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        useSkinWithoutCells();
        ASSERT_GT(game.pid(), 0);
        ASSERT_GT(editor.pid(), 0);
    }
    void TearDown() override { driver.reset(); }

    void startDriver(platform::FocusWatcher& watcher) {
        DriverServices services{
            mouse,   ini,      pointer,  input,
            shell,   priority, messages, keyCapture,
            nullptr, nullptr,  {},       [this](std::function<void()> task) {
                                    loop.post(std::move(task)); }};
        services.postDelayed = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            loop.postDelayed(delay, std::move(task));
        };
        services.processNames = &processes;
        services.focusWatchers = {&watcher};
        driver = std::make_unique<Driver>(state, std::move(services));
        driver->attachView(view);
        ASSERT_EQ(driver->start(), Driver::StartOutcome::Running);
        loop.runFor(50ms);
        ASSERT_EQ(state.currentProfile.load(), 1);
    }
    void startDriver() { startDriver(noting); }
    std::vector<Report> reportsSince(std::size_t before) const {
        const auto all = mouse.featureReports();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }
    // Runs the driver's thread until the view has been told of `count` switches in all.
    bool switchesReach(std::size_t count) {
        return loop.runUntil([&] { return view.followed.size() >= count; }, kPatience);
    }
    // Runs the driver's thread until the watcher has reported a window of process `pid` last.
    bool reportedPid(std::int64_t pid) {
        return loop.runUntil(
            [&] {
                const auto reported = noting.reported();
                return !reported.empty() && reported.back().pid == pid;
            },
            kPatience);
    }
    // Long enough for a switch that should not come: the quiet period twice over.
    void runPastTheQuietPeriod() { loop.runFor(2 * kFocusQuietPeriod); }
    std::vector<Report> appliedReports(std::int32_t profile) {
        const std::size_t before = mouse.featureReports().size();
        EXPECT_EQ(driver->applyStoredProfile(profile), std::nullopt);
        return reportsSince(before);
    }
    bool mouseHoldsProfile(std::int32_t n) {
        const ProfileStore store(ini);
        return store.load(dir / "config.ini", 6) == store.load(dir / "config.ini", n);
    }

    // A Windows game run by Wine: its command line is the Windows one.
    ChildProcess game{"/bin/sleep", {"C:\\Games\\Foo\\Foo.exe", "600"}};
    ChildProcess editor{"/bin/sleep", {"sleep", "600"}};
    platform::ProcProcessNameReader processes;
    platform::X11FocusWatcher realWatcher{server.name()};
    NotingFocusWatcher noting{realWatcher};
    test::DriverThreadLoop loop;
    test::RecordingDriverView view;
    std::unique_ptr<Driver> driver;
};

// The user's day with two rules, one for a Wine game's .exe and one for a window class: the game gets its
// profile by the full settings write, leaving it for an application without a rule gives back the user's
// own profile, a storm of focus changes gives one switch for the last window, the desktop's background
// counts as no rule, the driver's own window changes nothing, and a recording holds a switch back until it
// ends. CurConfig keeps the user's choice throughout.
TEST_F(FocusFollowingOnXThreads, TheMouseFollowsTheActiveWindowThroughTheWholeDay) {
    const Window gameWindow = wm->window(game.pid(), "steam_app_0\0steam_app_0\0"s);
    const Window editorWindow = wm->window(editor.pid(), "gedit\0Gedit\0"s);
    const Window scopeWindow = wm->window(0, "scope\0Scope\0"s);
    const Window ownWindow = wm->window(::getpid(), "ZEB_GMouse\0ZEB_GMouse\0"s);
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("foo.EXE", 3), std::nullopt);
    ASSERT_EQ(driver->addApplicationRule("SCOPE", 2), std::nullopt);

    // The game: profile 3, found by its Windows executable in /proc.
    std::size_t before = mouse.featureReports().size();
    wm->activate(gameWindow);
    ASSERT_TRUE(switchesReach(1));
    const std::vector<Report> toGame = reportsSince(before);
    EXPECT_FALSE(toGame.empty());
    EXPECT_EQ(view.followed.back(), std::make_pair(std::int32_t{3}, "foo.EXE"s));
    EXPECT_TRUE(mouseHoldsProfile(3));
    EXPECT_EQ(ProfileStore(ini).currentProfile(dir / "config.ini"), 1) << "CurConfig keeps the user's choice";

    // The game again (a repeat: not even reported), then the editor, which has no rule: profile 1.
    before = mouse.featureReports().size();
    wm->activate(gameWindow);
    wm->sync();
    std::this_thread::sleep_for(100ms); // the watcher reads the repeat on its own
    wm->activate(editorWindow);
    ASSERT_TRUE(switchesReach(2));
    const std::vector<Report> back = reportsSince(before);
    EXPECT_FALSE(back.empty());
    EXPECT_NE(back, toGame);
    EXPECT_EQ(view.followed.back(), std::make_pair(std::int32_t{1}, ""s));
    EXPECT_TRUE(mouseHoldsProfile(1));
    const std::vector<FocusedWindow> reported = noting.reported();
    ASSERT_EQ(reported.size(), 2u) << "the repeated game window was reported again";
    EXPECT_EQ(reported[0].pid, game.pid());
    EXPECT_EQ(reported[1].pid, editor.pid());

    // A storm: game, editor, scope within a moment. One switch, to the last one's profile (by its class).
    before = mouse.featureReports().size();
    wm->activate(gameWindow);
    wm->activate(editorWindow);
    wm->activate(scopeWindow);
    ASSERT_TRUE(switchesReach(3));
    runPastTheQuietPeriod();
    const std::vector<Report> toScope = reportsSince(before);
    ASSERT_EQ(view.followed.size(), 3u) << "more than one switch for the storm";
    EXPECT_EQ(view.followed.back(), std::make_pair(std::int32_t{2}, "SCOPE"s));
    EXPECT_EQ(noting.reported().back().windowClass, "Scope");

    // The desktop's background: no application, so the user's own profile.
    before = mouse.featureReports().size();
    wm->activate(None);
    ASSERT_TRUE(switchesReach(4));
    EXPECT_EQ(view.followed.back(), std::make_pair(std::int32_t{1}, ""s));
    EXPECT_EQ(reportsSince(before), back);

    // Each switch sent the whole profile, as the user's own apply of it sends (the last apply leaves the
    // user's own profile 1 on the mouse).
    EXPECT_EQ(appliedReports(3), toGame);
    EXPECT_EQ(appliedReports(2), toScope);
    EXPECT_EQ(appliedReports(1), back);

    // A recording holds the game's switch back; it goes ahead once the recording ends.
    driver->macros().panel.refreshMacroList(); // as the advanced page shows it
    ASSERT_EQ(driver->macros().panel.onAdvancedCell(advanced_cells::kRecordCell), MacroDialog::None);
    ASSERT_TRUE(driver->macros().recorderState.recording);
    before = mouse.featureReports().size();
    wm->activate(gameWindow);
    ASSERT_TRUE(reportedPid(game.pid()));
    runPastTheQuietPeriod();
    EXPECT_TRUE(reportsSince(before).empty()) << "a switch while recording";
    EXPECT_EQ(view.followed.size(), 4u);
    ASSERT_EQ(driver->macros().panel.onAdvancedCell(advanced_cells::kRecordCell), MacroDialog::None);
    ASSERT_FALSE(driver->macros().recorderState.recording);
    driver->heldBackEnded(); // as the window tells the driver when a recording ends
    ASSERT_TRUE(switchesReach(5));
    EXPECT_EQ(view.followed.back(), std::make_pair(std::int32_t{3}, "foo.EXE"s));
    const std::vector<Report> afterRecording = reportsSince(before);
    EXPECT_TRUE(mouseHoldsProfile(3));

    // The driver's own window: the user came to the driver; the mouse keeps the game's profile.
    before = mouse.featureReports().size();
    wm->activate(ownWindow);
    ASSERT_TRUE(reportedPid(::getpid()));
    runPastTheQuietPeriod();
    EXPECT_TRUE(reportsSince(before).empty());
    EXPECT_EQ(view.followed.size(), 5u);
    EXPECT_TRUE(mouseHoldsProfile(3));
    EXPECT_EQ(appliedReports(3), afterRecording);
}

// A terminal started on another machine over `ssh -X` whose pid happens to be the number of a local
// program a rule names: it follows its class's rule, or none, never the local program's. The same window
// from this host (or naming no host) is that local program's.
TEST_F(FocusFollowingOnXThreads, AWindowOfAnotherMachineFollowsItsClassOnly) {
    const std::string host = thisHost();
    ASSERT_FALSE(host.empty());
    startDriver();
    ASSERT_EQ(driver->addApplicationRule("sleep", 3), std::nullopt); // the local program behind editor.pid()
    ASSERT_EQ(driver->addApplicationRule("xterm", 2), std::nullopt);

    struct Step {
        const char* what;
        std::optional<std::string> machine;
        std::string wmClass;
        std::pair<std::int32_t, std::string> followed;
    };
    const Step steps[] = {
        {"a remote terminal of a ruled class", "otherhost", "xterm\0XTerm\0"s, {2, "xterm"}},
        {"a local terminal of the ruled program", host, "urxvt\0URxvt\0"s, {3, "sleep"}},
        {"a remote terminal without a rule of its own", "otherhost", "urxvt\0URxvt\0"s, {1, ""}},
        {"a terminal that names no host", std::nullopt, "urxvt\0URxvt\0"s, {3, "sleep"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Window window = wm->window(editor.pid(), step.wmClass);
        if (step.machine)
            wm->setClientMachine(window, *step.machine);
        const std::size_t switches = view.followed.size();
        wm->activate(window);
        ASSERT_TRUE(switchesReach(switches + 1));
        EXPECT_EQ(view.followed.back(), step.followed);
        EXPECT_TRUE(mouseHoldsProfile(step.followed.first));
    }
}

// A focus watcher that passes the real one's reports on, except that the report of a window of class "Exit"
// calls `onExitWindow` instead, on the watcher's thread.
class ExitingFocusWatcher : public platform::FocusWatcher {
public:
    ExitingFocusWatcher(platform::FocusWatcher& watcher, std::function<void()> onExitWindow)
        : watcher_(watcher), onExitWindow_(std::move(onExitWindow)) {}
    bool start(Listener listener, std::string* why) override {
        return watcher_.start(
            [this, listener = std::move(listener)](const FocusedWindow& window) {
                if (window.windowClass == "Exit")
                    onExitWindow_();
                else
                    listener(window);
            },
            why);
    }
    void stop() override { watcher_.stop(); }
    std::vector<FocusedWindow> openWindows() const override { return watcher_.openWindows(); }

private:
    platform::FocusWatcher& watcher_;
    std::function<void()> onExitWindow_;
};

// The pipe a child process writes its lines to, for its exit handlers.
int gChildOut = -1;

void noteLaterHandler() {
    static const char line[] = "later exit handler\n";
    [[maybe_unused]] const ssize_t n = ::write(gChildOut, line, sizeof line - 1);
}

// The lines a child process wrote to a pipe until it ended (or `limit` passed: the child is then killed),
// and how it ended.
struct ChildEnd {
    std::vector<std::string> lines;
    int status = 0;
};

// exit() on a thread other than the driver's, with the exit hook armed: the mouse hears the goodbye (07 20)
// once, as the last report, and the process ends with the status exit() was given, no signal, whether the
// thread is the focus watcher's own (which the close routine stops), one the close routine knows nothing
// of, or one the driver's thread is waiting for (it cannot halt for the close routine). Nothing else of the
// exit runs before the goodbye or beside the driver's thread: not even an exit handler registered after the
// hook (as every static first used later registers its destructor). exit() on the driver's thread itself
// (the toolkit's, as the display goes) ends the same way, the exit handlers running as exit() runs them. Each in a
// child process that the test watches through a pipe: the virtual mouse writes each feature report to it as it comes.
TEST_F(FocusFollowingOnXThreads, AnExitOnAnyThreadSaysGoodbyeOnceAndEndsWithItsStatus) {
    const Window exitWindow = wm->window(editor.pid(), "exit\0Exit\0"s);
    struct Case {
        const char* what;
        int status;
        std::function<void(test::DriverThreadLoop&)> exitFrom; // on the watcher's thread
        bool laterHandlerRuns;
    };
    const Case cases[] = {
        {"the focus watcher's thread", 5, [](test::DriverThreadLoop&) { std::exit(5); }, false},
        {"a thread of its own", 6, [](test::DriverThreadLoop&) { std::thread([] { std::exit(6); }).detach(); }, false},
        {"a thread the driver's thread waits for", 7,
         [](test::DriverThreadLoop& loop) { loop.post([] { std::thread([] { std::exit(7); }).join(); }); }, false},
        {"the driver's thread", 8, [](test::DriverThreadLoop& loop) { loop.post([] { std::exit(8); }); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wm->activate(None);
        wm->sync();
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(out[0]);
            const int to = out[1];
            const auto say = [to](const std::string& line) {
                [[maybe_unused]] const ssize_t n = ::write(to, line.data(), line.size());
            };
            mouse.setFeatureReportListener([say](std::span<const std::uint8_t> report) {
                std::string line;
                for (const std::uint8_t byte : report) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02x ", byte);
                    line += hex;
                }
                say(line + "\n");
            });
            ExitingFocusWatcher exiting(realWatcher, [&] { c.exitFrom(loop); });
            startDriver(exiting);
            if (HasFatalFailure() || !driver)
                ::_exit(90);
            ExitGoodbye goodbye(*driver);
            if (!goodbye.armed())
                ::_exit(91);
            gChildOut = to;
            std::atexit(&noteLaterHandler);
            say("ready\n");
            loop.runFor(kPatience);
            ::_exit(92);
        }
        ::close(out[1]);

        ChildEnd end;
        std::string pending;
        bool exitWindowShown = false;
        const auto deadline = std::chrono::steady_clock::now() + 2 * kPatience;
        for (;;) {
            pollfd fd{out[0], POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                ::kill(child, SIGKILL);
                break;
            }
            char buffer[512];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t at; (at = pending.find('\n')) != std::string::npos; pending.erase(0, at + 1)) {
                end.lines.push_back(pending.substr(0, at));
                if (end.lines.back() == "ready" && !exitWindowShown) {
                    end.lines.clear(); // what the start wrote to the mouse
                    wm->activate(exitWindow);
                    wm->sync();
                    exitWindowShown = true;
                }
            }
        }
        ::close(out[0]);
        ASSERT_EQ(::waitpid(child, &end.status, 0), child);

        ASSERT_TRUE(exitWindowShown) << "the child never got ready; status " << end.status;
        ASSERT_TRUE(WIFEXITED(end.status)) << (WIFSIGNALED(end.status) ? "killed by signal " : "status ")
                                           << (WIFSIGNALED(end.status) ? WTERMSIG(end.status) : end.status);
        EXPECT_EQ(WEXITSTATUS(end.status), c.status);
        const auto goodbyes = std::count_if(end.lines.begin(), end.lines.end(),
                                            [](const std::string& line) { return line.starts_with("07 20 "); });
        EXPECT_EQ(goodbyes, 1);
        EXPECT_EQ(std::count(end.lines.begin(), end.lines.end(), "later exit handler"), c.laterHandlerRuns ? 1 : 0);
        ASSERT_FALSE(end.lines.empty());
        EXPECT_TRUE(end.lines.back().starts_with("07 20 ")) << "last report: " << end.lines.back();
    }
}

} // namespace
} // namespace zeb
