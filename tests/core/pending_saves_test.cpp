// Saves of config.ini while another process holds its write lock (a stopped zeb-gmouse-ctl, a member of a
// shared folder's group): the driver's verbs return at once, the mouse gets its reports at once, what the
// driver reads back shows what was asked for, and the file gets exactly the bytes the same verbs give with
// the lock free, once it is let go. A lock that stays held makes the save fail after the bounded wait, told
// on the driver's thread with the usual text; the end of the driver gives what waits one short last try and
// writes nothing after it.
//
// Each test runs a Driver on the virtual mouse whose thread is the test's own (DriverThreadLoop), and a
// child process that holds the lock.

#include "core/app/driver.h"
#include "core/settings/profile_store.h"
#include "support/driver_doubles.h"
#include "support/driver_thread_loop.h"
#include "support/foreign_lock_holder.h"
#include "support/recording_driver_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The message boxes, with the thread that asked for each.
class ThreadRecordingMessages : public MessageSink {
public:
    void showMessage(std::u16string_view text) override {
        std::scoped_lock lock(mutex_);
        shown_.emplace_back(std::u16string(text), std::this_thread::get_id());
    }
    std::vector<std::pair<std::u16string, std::thread::id>> shown() const {
        std::scoped_lock lock(mutex_);
        return shown_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::u16string, std::thread::id>> shown_;
};

// A driver in its own folder, started on the virtual mouse.
struct Rig : test::DriverDoubles {
    Rig() {
        useSkinWithoutCells();
        DriverServices services{
            mouse,   ini,      pointer, input,
            shell,   priority, boxes,   keyCapture,
            nullptr, nullptr,  {},      [this](std::function<void()> task) {
                                    loop.post(std::move(task)); }};
        driver = std::make_unique<Driver>(state, std::move(services));
        driver->attachView(view);
    }
    ~Rig() { driver.reset(); }

    void start() {
        ASSERT_EQ(driver->start(), Driver::StartOutcome::Running);
        loop.runFor(0ms);
    }
    fs::path config() const { return dir / "config.ini"; }
    // The profiles, CurConfig and the language as the driver reads them back (the bus's GetProfile, a
    // switch's choice of the profile to go back to).
    std::string readBack() {
        std::string text = "CurConfig=" + std::to_string(driver->config().ReadCurrentProfile(config())) +
                           " VER_SEL=" + std::to_string(driver->config().ReadLanguage(config()));
        for (std::int32_t n = 1; n <= 5; ++n) {
            const std::optional<ProfileValues> values = driver->storedProfile(n);
            text += " P" + std::to_string(n) + "=" + std::to_string(values ? values->fireTime : -1) + "/" +
                    std::to_string(values ? values->dpiLevel : -1);
        }
        return text;
    }
    // Sleeps in short steps, running what the driver posted, until the file holds `bytes` or `limit` passed.
    bool fileBecomes(const std::string& bytes, std::chrono::milliseconds limit) {
        const Clock::time_point until = Clock::now() + limit;
        while (readBytes(config()) != bytes && Clock::now() < until)
            loop.runFor(20ms);
        return readBytes(config()) == bytes;
    }

    ThreadRecordingMessages boxes;
    test::DriverThreadLoop loop;
    test::RecordingDriverView view;
    std::unique_ptr<Driver> driver;
};

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// What the user and the scripts do that saves config.ini, each on a driver whose file is locked by another
// process and on one whose file is free: the locked one answers at once and sends the same reports, reads
// back what the free one stored, and ends with the same bytes once the lock is let go, without a message.
TEST(PendingSavesThreads, AVerbMeetingAHeldLockReturnsAtOnceAndItsSavesLandOnceTheLockIsFree) {
    struct Case {
        const char* what;
        bool sends; // the verb writes to the mouse
        std::function<void(Driver&)> verb;
    };
    const Case cases[] = {
        {"Apply of the window's edits", true,
         [](Driver& d) {
             d.state().settings.fireTime = 77;
             d.state().settings.dpiLevel = 2;
             EXPECT_TRUE(d.writeAllSettings().ok());
         }},
        {"a script's change of a profile not shown", false,
         [](Driver& d) {
             EXPECT_EQ(d.setProfileValues(2, {{"FIRE_TIME", "72"}, {"DPI_LEVEL", "3"}}), std::nullopt);
         }},
        {"a script's apply of another profile", true,
         [](Driver& d) { EXPECT_EQ(d.applyStoredProfile(3), std::nullopt); }},
        {"the language", false, [](Driver& d) { EXPECT_TRUE(d.switchLanguage(0)); }},
        {"the factory reset", true,
         [](Driver& d) {
             d.config().FactoryReset({{}, [&d] { EXPECT_TRUE(d.writeAllSettings().ok()); }});
         }},
        {"later values over earlier ones of the same keys", true,
         [](Driver& d) {
             EXPECT_EQ(d.setProfileValues(2, {{"FIRE_TIME", "10"}}), std::nullopt);
             EXPECT_EQ(d.applyStoredProfile(2), std::nullopt);
             EXPECT_EQ(d.setProfileValues(2, {{"FIRE_TIME", "20"}}), std::nullopt);
             d.state().settings.dpiLevel = 1;
             EXPECT_TRUE(d.writeAllSettings().ok());
             EXPECT_EQ(d.setProfileValues(2, {{"FIRE_TIME", "30"}}), std::nullopt);
             EXPECT_EQ(d.applyStoredProfile(4), std::nullopt);
             EXPECT_EQ(d.applyStoredProfile(2), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig free;
        Rig locked;
        free.start();
        locked.start();
        ASSERT_EQ(readBytes(free.config()), readBytes(locked.config()));
        const std::string before = readBytes(locked.config());
        test::ForeignLockHolder holder;
        ASSERT_TRUE(holder.hold(locked.config()));

        const std::size_t sentBefore = locked.mouse.featureReports().size();
        c.verb(*free.driver);
        const Clock::time_point start = Clock::now();
        c.verb(*locked.driver);
        const std::chrono::milliseconds took = since(start);
        std::printf("  %s: returned after %lld ms with the lock held\n", c.what, static_cast<long long>(took.count()));
        EXPECT_LT(took, 1s) << "the driver's thread waited on the lock";

        const auto sent = locked.mouse.featureReports();
        EXPECT_EQ(sent.size() > sentBefore, c.sends);
        EXPECT_EQ(sent, free.mouse.featureReports()) << "the mouse is written at once";
        EXPECT_EQ(readBytes(locked.config()), before) << "nothing written under another process's lock";
        EXPECT_EQ(locked.readBack(), free.readBack()) << "reads show the pending values";

        holder.release();
        EXPECT_TRUE(locked.fileBecomes(readBytes(free.config()), 3s));
        locked.loop.runFor(50ms);
        EXPECT_TRUE(locked.boxes.shown().empty());
        EXPECT_FALSE(locked.state.settingsWriteFailed.load());
        EXPECT_EQ(locked.readBack(), free.readBack());
    }
}

// A lock that is never let go: Apply still answers at once; after the bounded wait the user is told on
// the driver's thread, with the text of every busy save, and the status line says the save failed. The
// file keeps its bytes, also once the lock is let go later, and reads show it again. Apply with the lock
// free then saves at once and the failure is over.
TEST(PendingSavesThreads, ALockHeldForGoodFailsTheSaveAfterTheBoundedWaitToldOnTheDriversThread) {
    Rig rig;
    rig.start();
    const std::string before = readBytes(rig.config());
    const ProfileValues stored = ProfileStore(rig.ini).load(rig.config(), 1);
    test::ForeignLockHolder holder;
    ASSERT_TRUE(holder.hold(rig.config()));

    rig.state.settings.fireTime = 77;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(rig.driver->writeAllSettings().ok());
    EXPECT_LT(since(start), 1s);
    EXPECT_EQ(rig.driver->storedProfile(1)->fireTime, 77) << "pending: reads show it";

    ASSERT_TRUE(rig.loop.runUntil([&] { return !rig.boxes.shown().empty(); }, kPendingSaveWait + 5s));
    const std::chrono::milliseconds told = since(start);
    std::printf("  the failure was told after %lld ms\n", static_cast<long long>(told.count()));
    EXPECT_GE(told, kPendingSaveWait - 50ms) << "told before the bounded wait was over";
    const auto shown = rig.boxes.shown();
    ASSERT_EQ(shown.size(), 1u) << "one message for the saves that waited together";
    EXPECT_EQ(shown[0].first,
              saveFailureMessage(rig.state.language,
                                 {rig.config(), std::make_error_code(std::errc::device_or_resource_busy)}));
    EXPECT_NE(shown[0].first.find(u"another program is writing it and has not finished"), std::u16string::npos);
    EXPECT_EQ(shown[0].second, std::this_thread::get_id());
    EXPECT_TRUE(rig.state.settingsWriteFailed.load());
    EXPECT_EQ(readBytes(rig.config()), before);
    EXPECT_EQ(rig.driver->storedProfile(1), stored) << "the failed save is not shown as stored";

    holder.release();
    rig.loop.runFor(200ms);
    EXPECT_EQ(readBytes(rig.config()), before) << "a failed save is not written later";

    EXPECT_TRUE(rig.driver->writeAllSettings().ok());
    EXPECT_EQ(ProfileStore(rig.ini).load(rig.config(), 1).fireTime, 77);
    EXPECT_FALSE(rig.state.settingsWriteFailed.load());
    EXPECT_EQ(rig.boxes.shown().size(), 1u);
}

// The close routine with a save still waiting: a holder that lets go within the last try gets the save
// written before the close routine returns; one that does not costs the close routine the last try at
// most, and the save is given up: nothing is written after the driver ended, nor shown.
TEST(PendingSavesThreads, TheCloseRoutineGivesAPendingSaveOneShortLastTryAndWritesNothingAfterIt) {
    struct Case {
        const char* what;
        std::chrono::milliseconds letGoAfter; // from the close routine's start; 0: never
        bool written;
    };
    const Case cases[] = {
        {"let go during the last try", 300ms, true},
        {"held past it", 0ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.start();
        const std::string before = readBytes(rig.config());
        test::ForeignLockHolder holder;
        ASSERT_TRUE(holder.hold(rig.config()));
        rig.state.settings.fireTime = 77;
        EXPECT_TRUE(rig.driver->writeAllSettings().ok());

        std::thread letGo;
        if (c.letGoAfter > 0ms)
            letGo = std::thread([&] {
                std::this_thread::sleep_for(c.letGoAfter);
                holder.release();
            });
        const Clock::time_point start = Clock::now();
        rig.driver->close();
        const std::chrono::milliseconds took = since(start);
        std::printf("  %s: the close routine took %lld ms\n", c.what, static_cast<long long>(took.count()));
        EXPECT_LT(took, kLastSaveWait + 1s);
        if (letGo.joinable())
            letGo.join();
        EXPECT_EQ(ProfileStore(rig.ini).load(rig.config(), 1).fireTime == 77, c.written);
        const std::string after = readBytes(rig.config());
        EXPECT_EQ(after == before, !c.written);

        holder.release();
        rig.loop.runFor(200ms);
        EXPECT_EQ(readBytes(rig.config()), after) << "nothing is written after the end";
        EXPECT_TRUE(rig.boxes.shown().empty());
        EXPECT_FALSE(rig.driver->writeAllSettings().ok()) << "the ended driver saves nothing";
    }
}

} // namespace
} // namespace zeb
