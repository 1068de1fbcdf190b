// The Driver without its window: start-up and its outcomes, the close routine, the mouse pulled out and
// plugged in again, a resume from sleep, and a script's profile calls, on the virtual mouse and doubles.
// The "driver thread" is the test's own: what the driver posts from other threads waits in a queue
// until the test runs it, as the window thread's event loop would.

#include "core/app/access_denied_message.h"
#include "core/app/driver.h"
#include "core/app/exit_goodbye.h"
#include "core/settings/profile_store.h"
#include "platform/api/virtual_keys.h"
#include "platform/fake/manual_device_watcher.h"
#include "support/device_fixture.h"
#include "support/driver_doubles.h"
#include "support/recording_driver_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::commandReport;
using test::readBytes;
using Report = std::vector<std::uint8_t>;

// Power events injected by the test, delivered on its thread.
class ManualPowerWatcher : public platform::PowerWatcher {
public:
    bool start(Listener listener) override {
        listener_ = std::move(listener);
        return true;
    }
    void stop() override { listener_ = {}; }
    bool wake() {
        if (!listener_)
            return false;
        listener_(false);
        return true;
    }

private:
    Listener listener_;
};

// What an observer (the D-Bus service, in the program) hears.
class RecordingObserver : public DriverObserver {
public:
    void profileWritten(std::int32_t profile) override { written.push_back(profile); }
    void statusChanged(const DriverStatus& status) override { statuses.push_back(status); }
    void profileStored(std::int32_t profile) override { stored.push_back(profile); }
    std::vector<std::int32_t> written;
    std::vector<DriverStatus> statuses;
    std::vector<std::int32_t> stored;
};

class DriverTest : public ::testing::Test, protected test::DriverDoubles {
protected:
    DriverTest() { useSkinWithoutCells(); }
    ~DriverTest() override { driver.reset(); }

    void makeDriver(platform::HidBus& bus) {
        DriverServices services{bus,
                                ini,
                                pointer,
                                input,
                                shell,
                                priority,
                                messages,
                                keyCapture,
                                &deviceWatcher,
                                &powerWatcher,
                                "/usr/share/ZEB_GMouse/70-zeb-gmouse.rules",
                                [this](std::function<void()> task) {
                                    std::scoped_lock lock(postedMutex);
                                    posted.push_back(std::move(task));
                                }};
        driver = std::make_unique<Driver>(state, std::move(services));
        driver->attachView(view);
        driver->addObserver(observer);
    }
    Driver::StartOutcome start(platform::HidBus& bus) {
        makeDriver(bus);
        return driver->start();
    }
    // Runs what other threads posted to the driver's thread, as its event loop would.
    void runPosted() {
        for (;;) {
            std::function<void()> task;
            {
                std::scoped_lock lock(postedMutex);
                if (posted.empty())
                    return;
                task = std::move(posted.front());
                posted.pop_front();
            }
            task();
        }
    }
    std::vector<Report> reportsSince(std::size_t before) const {
        const auto all = mouse.featureReports();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }
    int altReleases() const {
        const auto events = input.events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [](const auto& e) {
            return e.sameAs(platform::SynthesizedEvent::keyEvent({platform::vk::Menu, 0, false}, false));
        }));
    }
    std::string files() const { return readBytes(dir / "config.ini"); }

    platform::ManualDeviceWatcher deviceWatcher;
    ManualPowerWatcher powerWatcher;
    test::RecordingDriverView view;
    RecordingObserver observer;
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
    std::unique_ptr<Driver> driver;
};

// The start-up: with the mouse it runs and sends the whole profile; without it, or without access to it,
// or without a layout file, the user is told once, the close routine runs, and nothing of the start-up
// runs after it.
TEST_F(DriverTest, AStartRunsOrEndsWithItsReasonAndNothingAfterTheCloseRoutine) {
    platform::FakeHidBus denied;
    for (const auto& info : mouse.enumerate())
        denied.addDeniedInterface(info);
    struct Case {
        const char* name;
        platform::HidBus* bus;
        const char* removedLayout; // below the skin folder; none when empty
        Driver::StartOutcome outcome;
        std::u16string message;
    };
    const Case cases[] = {
        {"no mouse", &noMouse, "", Driver::StartOutcome::NoMouse, plugInMessage(1)},
        {"no access", &denied, "", Driver::StartOutcome::AccessDenied,
         accessDeniedMessage(1, "/usr/share/ZEB_GMouse/70-zeb-gmouse.rules")},
        {"a layout file missing", &mouse, "INI_EN/skin_advance_en.ini", Driver::StartOutcome::LayoutMissing,
         std::u16string(kLayoutFileMissingMessage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path removed = dir / "skins" / c.removedLayout;
        if (*c.removedLayout) {
            ASSERT_TRUE(fs::remove(removed));
        }
        const std::string before = files();
        const auto shownBefore = messages.messages().size();
        const auto speedsBefore = pointer.speedWrites().size();
        const int endsBefore = view.ends;
        mouse.clearFeatureReports();

        EXPECT_EQ(start(*c.bus), c.outcome);

        const auto shown = messages.messages();
        EXPECT_EQ(std::vector<std::u16string>(shown.begin() + static_cast<std::ptrdiff_t>(shownBefore), shown.end()),
                  std::vector<std::u16string>{c.message});
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(view.ends, endsBefore + 1) << "the window is told once";
        EXPECT_TRUE(mouse.featureReports().empty()) << "no profile sent";
        EXPECT_EQ(files(), before) << "no save after the close routine";
        const auto speeds = pointer.speedWrites();
        EXPECT_EQ(std::vector<int>(speeds.begin() + static_cast<std::ptrdiff_t>(speedsBefore), speeds.end()),
                  std::vector<int>{10});
        EXPECT_FALSE(deviceWatcher.inject({platform::DeviceChange::Removal, "/dev/virtual-hidraw0"}))
            << "no watcher started";
        if (*c.removedLayout)
            test::writeBytes(removed, "");
        driver.reset();
    }

    // And with the mouse: the whole profile, saved as CurConfig and Config6, and announced.
    EXPECT_EQ(start(mouse), Driver::StartOutcome::Running);
    EXPECT_FALSE(driver->ended());
    EXPECT_TRUE(state.connected);
    ASSERT_FALSE(mouse.featureReports().empty());
    EXPECT_EQ(mouse.featureReports().back(),
              commandReport(0x12, static_cast<std::uint8_t>(state.settings.fireTime / 8), 0));
    ProfileStore store(ini);
    EXPECT_EQ(store.load(dir / "config.ini", 6), store.load(dir / "config.ini", state.currentProfile));
    runPosted();
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{state.currentProfile.load()});
    ASSERT_FALSE(observer.statuses.empty());
    EXPECT_TRUE(observer.statuses.back().connected);
    EXPECT_EQ(observer.statuses.back().devicePath, driver->deviceLink().devicePath());
}

// The close routine: Alt released, the goodbye to the mouse, the pointer speed back to 10, the window told;
// once. After it nothing sends, saves or sets anything, whoever asks.
TEST_F(DriverTest, TheCloseRoutineRunsOnceAndNothingActsAfterIt) {
    ASSERT_EQ(start(mouse), Driver::StartOutcome::Running);
    runPosted();
    const std::size_t before = mouse.featureReports().size();

    driver->close();
    EXPECT_EQ(reportsSince(before), std::vector<Report>{commandReport(0x20, 0, 0)});
    EXPECT_EQ(altReleases(), 7);
    EXPECT_EQ(pointer.speedWrites().back(), 10);
    EXPECT_EQ(view.ends, 1);
    EXPECT_TRUE(driver->ended());

    const std::string config = files();
    const auto speeds = pointer.speedWrites().size();
    driver->close();
    EXPECT_FALSE(driver->writeAllSettings().reachedMouse);
    EXPECT_TRUE(powerWatcher.wake());
    runPosted();
    const ScriptResult apply = driver->applyStoredProfile(2);
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->text, "the driver is ending");
    EXPECT_TRUE(driver->setProfileValues(2, {{"FIRE_TIME", "16"}}));

    EXPECT_EQ(reportsSince(before), std::vector<Report>{commandReport(0x20, 0, 0)}) << "one goodbye, nothing after";
    EXPECT_EQ(altReleases(), 7);
    EXPECT_EQ(pointer.speedWrites().size(), speeds);
    EXPECT_EQ(files(), config);
    EXPECT_EQ(view.ends, 1);
}

// The mouse pulled out: the driver ends without a goodbye (nothing can reach the mouse) and leaves the
// pointer speed as it is. Devices of others, and the mouse coming back while connected, change nothing.
TEST_F(DriverTest, TheMouseUnpluggedEndsTheDriverWithoutAGoodbye) {
    ASSERT_EQ(start(mouse), Driver::StartOutcome::Running);
    runPosted();
    const std::string path = driver->deviceLink().devicePath();
    const std::size_t before = mouse.featureReports().size();
    const auto speeds = pointer.speedWrites().size();
    observer.statuses.clear();

    // Delivered on the watcher's thread: the driver takes them on its own.
    ASSERT_TRUE(deviceWatcher.inject({platform::DeviceChange::Removal, "/dev/hidraw-of-a-keyboard"}));
    ASSERT_TRUE(deviceWatcher.inject({platform::DeviceChange::Arrival, path}));
    EXPECT_TRUE(observer.statuses.empty()) << "nothing runs before the driver's thread takes it";
    runPosted();
    EXPECT_FALSE(driver->ended());
    EXPECT_TRUE(observer.statuses.empty()) << "nothing changed";

    mouse.unplug();
    ASSERT_TRUE(deviceWatcher.inject({platform::DeviceChange::Removal, path}));
    runPosted();
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(view.ends, 1);
    EXPECT_TRUE(reportsSince(before).empty());
    EXPECT_EQ(pointer.speedWrites().size(), speeds) << "the pointer speed is left as it is";
    EXPECT_EQ(altReleases(), 0);
    ASSERT_FALSE(observer.statuses.empty());
    EXPECT_FALSE(observer.statuses.back().connected);

    // The close routine after it has nothing left to do.
    driver->close();
    EXPECT_TRUE(reportsSince(before).empty());
    EXPECT_EQ(view.ends, 1);
}

// Back from sleep the mouse has forgotten its settings: the whole profile is sent again, as at start-up.
TEST_F(DriverTest, AResumeSendsTheWholeProfileAgain) {
    ASSERT_EQ(start(mouse), Driver::StartOutcome::Running);
    runPosted();
    const std::vector<Report> atStart = mouse.featureReports();
    mouse.clearFeatureReports();
    observer.written.clear();

    ASSERT_TRUE(powerWatcher.wake());
    EXPECT_EQ(mouse.featureReports(), atStart);
    runPosted();
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{state.currentProfile.load()});
}

// A script's apply is a click on the profile's button and on Apply: the profile becomes current, reaches
// the mouse, CurConfig and Config6, and the window and the observers hear of it.
TEST_F(DriverTest, AScriptsApplyMakesTheProfileCurrentEverywhere) {
    ASSERT_EQ(start(mouse), Driver::StartOutcome::Running);
    runPosted();
    ASSERT_NE(state.currentProfile.load(), 3);
    observer.written.clear();
    const std::size_t before = mouse.featureReports().size();

    EXPECT_EQ(driver->applyStoredProfile(3), std::nullopt);
    EXPECT_EQ(state.currentProfile.load(), 3);
    ProfileStore store(ini);
    EXPECT_EQ(store.currentProfile(dir / "config.ini"), 3);
    EXPECT_EQ(store.load(dir / "config.ini", 6), store.load(dir / "config.ini", 3));
    EXPECT_EQ(state.settings.values(), store.load(dir / "config.ini", 3));
    EXPECT_FALSE(reportsSince(before).empty());
    EXPECT_EQ(view.changesShown, 1);
    runPosted();
    EXPECT_EQ(observer.written, std::vector<std::int32_t>{3});
    EXPECT_EQ(observer.statuses.back().currentProfile, 3);

    // Refusals change nothing.
    const std::string config = files();
    const std::size_t sent = mouse.featureReports().size();
    const ScriptResult outOfRange = driver->applyStoredProfile(6);
    ASSERT_TRUE(outOfRange);
    EXPECT_EQ(outOfRange->kind, ScriptRefusal::Kind::InvalidArgument);
    EXPECT_EQ(outOfRange->text, "profile number must be 1..5, not 6");
    const ScriptResult badValue = driver->setProfileValues(2, {{"FIRE_TIME", "seven"}});
    ASSERT_TRUE(badValue);
    EXPECT_EQ(badValue->kind, ScriptRefusal::Kind::InvalidArgument);
    EXPECT_EQ(files(), config);
    EXPECT_EQ(mouse.featureReports().size(), sent);
    EXPECT_TRUE(observer.stored.empty());

    // A set of the shown profile reaches the window's memory and the file together.
    EXPECT_EQ(driver->setProfileValues(3, {{"FIRE_TIME", "16"}}), std::nullopt);
    EXPECT_EQ(state.settings.fireTime.load(), 16);
    EXPECT_EQ(store.load(dir / "config.ini", 3), state.settings.values());
    EXPECT_EQ(view.changesShown, 2);
    EXPECT_EQ(observer.stored, std::vector<std::int32_t>{3});
}

// The window goes before the driver: the threads that would reach it stop, and later repaint requests go
// nowhere.
TEST_F(DriverTest, AfterTheViewIsDetachedNothingReachesIt) {
    ASSERT_EQ(start(mouse), Driver::StartOutcome::Running);
    driver->detachView();
    const int invalidations = view.invalidations;
    EXPECT_TRUE(powerWatcher.wake()); // a full write asks for repaints
    runPosted();
    driver->close();
    EXPECT_EQ(view.invalidations, invalidations);
    EXPECT_EQ(view.ends, 0);
    EXPECT_EQ(mouse.featureReports().back(), commandReport(0x20, 0, 0)) << "the driver itself still ends properly";
}

// What an exit handler registered before the driver's own sees of the driver's end; it runs after it.
std::function<void()> gAfterGoodbye;
void runAfterGoodbye() {
    if (gAfterGoodbye)
        gAfterGoodbye();
}

// The toolkit ends the process with exit(1) when the X server has gone: on the way out the mouse hears the
// goodbye, Alt is released and the pointer speed goes back, but the view (whose display is gone) is not
// told, the watchers stop, and the status stays 1. A driver that has ended normally says nothing more.
TEST_F(DriverTest, AnExitUnderTheRunningDriverSaysGoodbyeWithoutTheView) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto reportEnd = [this] {
        gAfterGoodbye = [this] {
            const auto reports = mouse.featureReports();
            std::string last = "none";
            if (!reports.empty()) {
                last.clear();
                for (const std::uint8_t byte : reports.back()) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02x ", byte);
                    last += hex;
                }
            }
            const bool watching = deviceWatcher.inject({platform::DeviceChange::Removal, "/dev/hidraw-other"});
            std::fprintf(stderr, "at exit: last report %s| Alt released %d times | speed %d | view told %d | %s\n",
                         last.c_str(), altReleases(), pointer.pointerSpeed().value_or(-1), view.ends,
                         watching ? "watching" : "not watching");
        };
        std::atexit(&runAfterGoodbye);
    };

    EXPECT_EXIT(
        {
            reportEnd();
            if (start(mouse) != Driver::StartOutcome::Running)
                std::_Exit(3);
            ExitGoodbye goodbye(*driver);
            if (!goodbye.armed())
                std::_Exit(4);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1),
        "at exit: last report 07 20 00 00 00 00 00 00 \\| Alt released 7 times \\| speed 10 \\| view told 0 \\| "
        "not watching");

    EXPECT_EXIT(
        {
            reportEnd();
            if (start(mouse) != Driver::StartOutcome::Running)
                std::_Exit(3);
            { ExitGoodbye goodbye(*driver); } // the program's normal end takes it away first
            mouse.clearFeatureReports();
            std::exit(2);
        },
        ::testing::ExitedWithCode(2),
        "at exit: last report none\\| Alt released 0 times \\| speed [0-9]+ \\| view told 0");
}

} // namespace
} // namespace zeb
