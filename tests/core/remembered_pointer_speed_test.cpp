// The desktop's own pointer speed kept in the user's folder while a driver has it changed: a run killed
// before its close routine leaves the file and the next start puts the speed back; a normal end leaves no
// file; a desktop that does not answer at the end keeps the file, which no later run overwrites. GNOME's
// real GSettings (memory backend) and KWin's service stand-in, as the program builds them.

#include "platform/linux/desktop_choice.h"
#include "platform/linux/gsettings_pointer_settings.h"
#include "platform/linux/kwin_pointer_settings.h"
#include "platform/linux/private_folders.h"
#include "platform/linux/remembered_pointer_speed.h"
#include "support/kwin_stand_in.h"
#include "support/other_user.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"
#include "support/test_gsettings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace zeb::platform {
namespace {

namespace fs = std::filesystem;

class RememberedGnomeSpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::useTestGSettings(), "");
        desktop_ = g_settings_new(kGnomeMouseSchema);
        ASSERT_TRUE(g_settings_set_double(desktop_, kGnomeMouseSpeedKey, kUsersSpeed));
    }
    void TearDown() override {
        if (desktop_) {
            g_settings_reset(desktop_, kGnomeMouseSpeedKey);
            g_object_unref(desktop_);
        }
    }

    // A driver's start on GNOME, as the program makes its pointer settings.
    std::unique_ptr<PointerSettings> startDriver() {
        return makeDriverPointerSettings(PointerBackend::GnomeSettings, folder.path());
    }
    double desktopSpeed() { return g_settings_get_double(desktop_, kGnomeMouseSpeedKey); }
    fs::path file() const { return folder / kRememberedSpeedFileName; }

    static constexpr double kUsersSpeed = 0.26; // no speed of the driver's scale: only the exact value matches

    test::TempDir folder;
    GSettings* desktop_ = nullptr;
};

TEST_F(RememberedGnomeSpeedTest, AKilledRunsSpeedGoesBackAtTheNextStartAndANormalEndLeavesNoFile) {
    {
        auto killed = startDriver();
        ASSERT_TRUE(killed->setPointerSpeed(3)); // the full settings write
        ASSERT_TRUE(killed->setPointerSpeed(18));
        EXPECT_DOUBLE_EQ(desktopSpeed(), 0.8);
        EXPECT_TRUE(fs::exists(file()));
        // SIGKILL: no close routine.
    }
    EXPECT_DOUBLE_EQ(desktopSpeed(), 0.8) << "the killed run's speed stays in the desktop's settings";

    auto next = startDriver();
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed) << "put back before the next driver changes anything";
    EXPECT_FALSE(fs::exists(file()));

    // That run ends normally: the user's value, and no file.
    ASSERT_TRUE(next->setPointerSpeed(5));
    EXPECT_TRUE(fs::exists(file()));
    next->restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed);
    EXPECT_FALSE(fs::exists(file()));

    // A start without a file changes nothing.
    g_settings_set_double(desktop_, kGnomeMouseSpeedKey, -0.3);
    startDriver();
    EXPECT_DOUBLE_EQ(desktopSpeed(), -0.3);
}

TEST_F(RememberedGnomeSpeedTest, AFileOfAnotherDesktopIsLeftForIt) {
    {
        auto onKde = std::make_unique<RememberedPointerSpeed>(std::make_unique<GSettingsPointerSettings>(), "KWin",
                                                              folder.path());
        ASSERT_TRUE(onKde->setPointerSpeed(20)); // through GNOME's key, but filed as KDE's
    }
    const std::string kdeFile = test::readBytes(file());
    g_settings_set_double(desktop_, kGnomeMouseSpeedKey, kUsersSpeed);

    auto onGnome = startDriver();
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed);
    ASSERT_TRUE(onGnome->setPointerSpeed(1));
    onGnome->restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed) << "this run's own value still goes back";
    EXPECT_EQ(test::readBytes(file()), kdeFile);
}

// The remembered speed is the user's own desktop state. An older version kept it beside config.ini, where
// in a group-shared portable copy (2775) another member can write one: a member's `Desktop=GNOME` /
// `Value=-1` would leave the victim's GNOME speed at -1.0 for good. Only a file of the
// user's own (a regular file no one else may write) is read, and only such a file is moved into the user's
// state folder; anything else stays where it is, unread.
TEST_F(RememberedGnomeSpeedTest, OnlyTheUsersOwnOldFileIsMovedAndUsed) {
    const std::string planted = "[DesktopPointerSpeed]\r\nDesktop=GNOME\r\nValue=-1\r\n";
    struct Case {
        const char* what;
        mode_t mode;
        bool ofAnotherUser; // root only
        bool link;          // a link to a file of the user's with those bytes
        bool used;
    };
    const Case cases[] = {
        {"a group member's file", 0644, true, false, false},
        {"a group member's file made writable by the user", 0666, true, false, false},
        {"the user's own file, group-writable", 0664, false, false, false},
        {"a link to a file of the user's", 0600, false, true, false},
        {"the user's own file from an older version", 0644, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ofAnotherUser && !test::canBeAnotherUser())
            continue; // only root can give a file to another user
        test::TempDir copy, state, elsewhere;
        ASSERT_EQ(::chmod(copy.path().c_str(), 02775), 0);
        const fs::path old = copy / kOldRememberedSpeedFileName;
        const fs::path written = c.link ? elsewhere / "speed" : old;
        test::writeBytes(written, planted);
        ASSERT_EQ(::chmod(written.c_str(), c.mode), 0);
        if (c.ofAnotherUser) {
            ASSERT_EQ(::chown(written.c_str(), test::kNobody, test::kNoGroup), 0);
        }
        if (c.link)
            fs::create_symlink(written, old);
        g_settings_set_double(desktop_, kGnomeMouseSpeedKey, kUsersSpeed);

        {
            auto driver = makeDriverPointerSettings(PointerBackend::GnomeSettings, state.path(), copy.path());
            EXPECT_DOUBLE_EQ(desktopSpeed(), c.used ? -1.0 : kUsersSpeed) << "at the start";
            EXPECT_EQ(fs::exists(fs::symlink_status(old)), !c.used);
            ASSERT_TRUE(driver->setPointerSpeed(18));
            driver->restorePointerSpeed(10);
        }
        EXPECT_DOUBLE_EQ(desktopSpeed(), c.used ? -1.0 : kUsersSpeed) << "after the driver's end";
        EXPECT_FALSE(fs::exists(state / kRememberedSpeedFileName));
        if (!c.used) {
            EXPECT_EQ(test::readBytes(written), planted) << "what was not the user's was changed";
        }
    }
}

// A file in the state folder itself is read only when it is the user's own, too (root only: a file of
// another user there).
TEST_F(RememberedGnomeSpeedTest, AFileOfAnotherUserInTheStateFolderIsNotUsed) {
    if (!test::canBeAnotherUser())
        GTEST_SKIP() << "only root can give a file to another user";
    test::writeBytes(file(), "[DesktopPointerSpeed]\r\nDesktop=GNOME\r\nValue=-1\r\n");
    ASSERT_EQ(::chown(file().c_str(), test::kNobody, test::kNoGroup), 0);
    auto driver = startDriver();
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed);
    ASSERT_TRUE(driver->setPointerSpeed(2));
    driver->restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(desktopSpeed(), kUsersSpeed);
}

TEST(StateFolderTest, TheUsersOwnFolderUnderXdgStateHomeOrHome) {
    const uid_t me = ::geteuid();
    test::TempDir root;
    const fs::path xdg = root / "state";
    const fs::path home = root / "home";
    const PrivateFolder fromXdg = stateFolderFor(xdg.string(), home.string(), me);
    EXPECT_EQ(fromXdg.path, xdg / "ZEB_GMouse");
    struct stat st {};
    ASSERT_EQ(::stat(fromXdg.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(stateFolderFor("relative", home.string(), me).path, home / ".local/state/ZEB_GMouse");
    EXPECT_FALSE(stateFolderFor("", "relative", me).usable());
    // A link or a folder others may write in the folder's place is not the user's own.
    const fs::path linked = root / "linked";
    fs::create_directories(linked);
    fs::create_directory_symlink(root / "home", linked / "ZEB_GMouse");
    EXPECT_FALSE(stateFolderFor(linked.string(), "", me).usable());
    const fs::path open = root / "open";
    fs::create_directories(open / "ZEB_GMouse");
    ASSERT_EQ(::chmod((open / "ZEB_GMouse").c_str(), 0777), 0);
    const PrivateFolder refused = stateFolderFor(open.string(), "", me);
    EXPECT_FALSE(refused.usable());
    EXPECT_NE(refused.problem.find("may be written by other users"), std::string::npos) << refused.problem;
}

// A desktop whose settings service can be made to stop answering; its value outlives the objects (runs)
// that use it, and it notes whether the file was on the disk when a change came.
struct LastingDesktop {
    double value = 0.4;
    bool answering = true;
    fs::path file;
    std::vector<bool> fileThereAtChange;
};

class LastingDesktopSpeed : public PointerSettings {
public:
    explicit LastingDesktopSpeed(LastingDesktop& desktop) : desktop_(desktop) {}
    std::optional<int> pointerSpeed() override {
        return desktop_.answering ? std::optional<int>(int(desktop_.value * 10) + 10) : std::nullopt;
    }
    bool setPointerSpeed(int speed) override {
        if (!desktop_.answering)
            return false;
        desktop_.fileThereAtChange.push_back(fs::exists(desktop_.file));
        if (!original_)
            original_ = desktop_.value;
        desktop_.value = (speed - 10) / 10.0;
        return true;
    }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
    void restorePointerSpeed(int) override {
        if (desktop_.answering && original_)
            desktop_.value = *original_;
    }
    std::optional<std::string> speedRecord() override {
        return desktop_.answering ? std::optional<std::string>(std::to_string(desktop_.value)) : std::nullopt;
    }
    bool restoreSpeedRecord(std::string_view record) override {
        if (!desktop_.answering)
            return false;
        desktop_.value = std::stod(std::string(record));
        original_.reset();
        return true;
    }

private:
    LastingDesktop& desktop_;
    std::optional<double> original_;
};

TEST(RememberedSpeedTest, WrittenBeforeTheFirstChangeAndKeptUntilTheDesktopTakesItBack) {
    test::TempDir folder;
    LastingDesktop desktop;
    desktop.file = folder / kRememberedSpeedFileName;
    auto run = [&] {
        return std::make_unique<RememberedPointerSpeed>(std::make_unique<LastingDesktopSpeed>(desktop), "GNOME",
                                                        folder.path());
    };

    // The first run: its close routine meets a desktop that does not answer (its session is going).
    {
        auto first = run();
        ASSERT_TRUE(first->putBackLeftover());
        ASSERT_TRUE(first->setPointerSpeed(15));
        ASSERT_TRUE(first->setPointerSpeed(2));
        desktop.answering = false;
        first->restorePointerSpeed(10);
    }
    EXPECT_EQ(desktop.fileThereAtChange, (std::vector<bool>{true, true})) << "on the disk before any change";
    ASSERT_TRUE(fs::exists(desktop.file)) << "kept: the speed is not back";
    EXPECT_DOUBLE_EQ(desktop.value, -0.8);

    // The next start meets it still silent, then answering: the run's own change does not overwrite the
    // user's value in the file, and its end puts the user's value back, not the one it found.
    {
        auto second = run();
        EXPECT_FALSE(second->putBackLeftover());
        desktop.answering = true;
        ASSERT_TRUE(second->setPointerSpeed(19));
        second->restorePointerSpeed(10);
    }
    EXPECT_DOUBLE_EQ(desktop.value, 0.4);
    EXPECT_FALSE(fs::exists(desktop.file));
}

TEST(RememberedSpeedTest, PerSessionDesktopsKeepNoFile) {
    EXPECT_TRUE(keepsSpeedAcrossSessions(PointerBackend::GnomeSettings));
    EXPECT_TRUE(keepsSpeedAcrossSessions(PointerBackend::KWin));
    EXPECT_FALSE(keepsSpeedAcrossSessions(PointerBackend::X11));
}

// KWin's record: every mouse with its exact value; put back to the mice KWin still has.
TEST(KWinSpeedRecordTest, RecordsEachMouseAndPutsBackTheOnesStillThere) {
    test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    std::string record;
    {
        test::KWinStandIn kwin(bus.address(), {{"event3", true, false, true, 0.37},
                                               {"event7", true, false, true, -0.2},
                                               {"event9", true, true, true, 0.1}});
        ASSERT_TRUE(kwin.ready());
        KWinPointerSettings pointer(bus.address());
        record = pointer.speedRecord().value_or("");
        EXPECT_EQ(record, "event3=0.37 event7=-0.2") << "mice only, exact values";
    }
    // Another session: event7 unplugged, a new mouse event4, and the driver's speed on the others.
    test::KWinStandIn kwin(bus.address(), {{"event3", true, false, true, 0.9}, {"event4", true, false, true, 0.9}});
    ASSERT_TRUE(kwin.ready());
    KWinPointerSettings pointer(bus.address());
    for (const char* garbage : {"", "event3", "event3=fast", "event3=2", "=0.1"})
        EXPECT_FALSE(pointer.restoreSpeedRecord(garbage)) << garbage;
    EXPECT_TRUE(kwin.writes("event3").empty());
    ASSERT_TRUE(pointer.restoreSpeedRecord(record));
    EXPECT_DOUBLE_EQ(kwin.acceleration("event3"), 0.37);
    EXPECT_TRUE(kwin.writes("event4").empty()) << "a mouse the record does not know keeps its value";
}

} // namespace
} // namespace zeb::platform
