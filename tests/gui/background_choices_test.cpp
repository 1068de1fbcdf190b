// Start with the desktop and Notifications in the window's system menu and the tray menu: the entries
// write and remove the autostart entry and the driver's own settings, their check marks follow the files
// (a change made outside shows when a menu opens), and the user's own entry goes only after a yes.

#include "core/settings/driver_options.h"
#include "gui/program/zeb_gmouse_app.h"
#include "platform/linux/autostart_file.h"
#include "support/driver_fixture.h"
#include "support/temp_dir.h"

#include <QMenu>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zeb::test {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BackgroundChoicesTest : public DriverFixture {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfigHome_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", configHome_.path().c_str(), 1);
    }
    void TearDown() override {
        if (oldConfigHome_)
            ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    QAction* systemEntry(const QString& text) {
        for (QAction* action : dialog->systemMenu().actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // The check marks as a menu shows them once it opens.
    bool systemMark(const QString& text) {
        Q_EMIT dialog->systemMenu().aboutToShow();
        return systemEntry(text)->isChecked();
    }
    bool trayMark(int command) {
        Q_EMIT dialog->notificationArea().menuAboutToShow();
        return dialog->trayMenu().actionFor(command)->isChecked();
    }

    TempDir configHome_;
    std::optional<std::string> oldConfigHome_;
    std::filesystem::path entry() const { return configHome_.path() / "autostart" / "org.zeb.GMouse.desktop"; }
};

TEST_F(BackgroundChoicesTest, StartWithTheDesktopWritesAndRemovesTheEntryFromEitherMenu) {
    ASSERT_TRUE(startWithMouse());
    const QString text = QStringLiteral("Start with the desktop");
    ASSERT_NE(systemEntry(text), nullptr);
    EXPECT_FALSE(systemMark(text));
    EXPECT_FALSE(trayMark(gui::kTrayStartWithDesktopCommand));

    systemEntry(text)->trigger();
    EXPECT_EQ(readFile(entry()), *platform::autostartEntryText(gui::currentExecutable(nullptr)));
    EXPECT_TRUE(systemMark(text));
    EXPECT_TRUE(trayMark(gui::kTrayStartWithDesktopCommand));
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("desktop-file-validate '" + entry().string() + "'").c_str()), 0);

    // The tray menu's entry turns it off again.
    dialog->trayMenu().actionFor(gui::kTrayStartWithDesktopCommand)->trigger();
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(systemMark(text));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BackgroundChoicesTest, TheCheckMarkFollowsAChangeMadeOutside) {
    ASSERT_TRUE(startWithMouse());
    const QString text = QStringLiteral("Start with the desktop");
    ASSERT_TRUE(platform::AutostartFile(entry().parent_path()).enable("/usr/bin/ZEB_GMouse").ok());
    EXPECT_TRUE(systemMark(text));
    // The desktop's startup settings turn it off in the file.
    std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(systemMark(text));
    EXPECT_FALSE(trayMark(gui::kTrayStartWithDesktopCommand));
    std::filesystem::remove(entry());
    EXPECT_FALSE(systemMark(text));
}

TEST_F(BackgroundChoicesTest, TheUsersOwnEntryGoesOnlyAfterAYes) {
    std::filesystem::create_directories(entry().parent_path());
    const std::string mine = "[Desktop Entry]\nType=Application\nName=Mine\nExec=ZEB_GMouse\n";
    std::ofstream(entry()) << mine;
    std::vector<QString> questions;
    bool answer = false;
    confirm = [&](const QString& question) {
        questions.push_back(question);
        return answer;
    };
    ASSERT_TRUE(startWithMouse());
    const QString text = QStringLiteral("Start with the desktop");
    EXPECT_TRUE(systemMark(text)); // the desktop starts it

    systemEntry(text)->trigger(); // off: asked, and no
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(entry().string())));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("changed outside the driver")));
    EXPECT_EQ(readFile(entry()), mine);
    EXPECT_TRUE(systemMark(text));

    answer = true;
    systemEntry(text)->trigger(); // asked again, and yes
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(BackgroundChoicesTest, NotificationsAreOnByDefaultAndKeptInTheDriversOwnFile) {
    ASSERT_TRUE(startWithMouse());
    const QString text = QStringLiteral("Notifications");
    EXPECT_TRUE(systemMark(text));
    EXPECT_TRUE(trayMark(gui::kTrayNotificationsCommand));
    const std::string configBefore = readFile(dir.path() / "config.ini");

    systemEntry(text)->trigger();
    EXPECT_FALSE(DriverOptions(ini, dir.path()).notificationsOn());
    EXPECT_NE(readFile(dir.path() / "zeb-gmouse.ini").find("Notifications=0"), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / "config.ini"), configBefore); // config.ini is the Windows tool's
    EXPECT_FALSE(trayMark(gui::kTrayNotificationsCommand));

    // zeb-gmouse-ctl notify on, from outside: the mark follows.
    ASSERT_TRUE(DriverOptions(ini, dir.path()).setNotificationsOn(true).ok());
    EXPECT_TRUE(systemMark(text));
}

TEST_F(BackgroundChoicesTest, TheChineseTrayMenuHasBothEntries) {
    setLanguage(0); // Chinese
    ASSERT_TRUE(startWithMouse());
    QAction* autostart = dialog->trayMenu().actionFor(gui::kTrayStartWithDesktopCommandCn);
    QAction* notices = dialog->trayMenu().actionFor(gui::kTrayNotificationsCommandCn);
    ASSERT_TRUE(autostart && notices);
    EXPECT_EQ(autostart->text(), QStringLiteral("随桌面启动"));
    EXPECT_EQ(notices->text(), QStringLiteral("通知"));
    autostart->trigger();
    EXPECT_TRUE(std::filesystem::exists(entry()));
    EXPECT_TRUE(trayMark(gui::kTrayStartWithDesktopCommandCn));
    // The menu a D-Bus tray shows carries the same marks.
    bool exportedChecked = false;
    for (QAction* action : dialog->notificationArea().exportedMenu().actions())
        if (action->text() == QStringLiteral("随桌面启动"))
            exportedChecked = action->isCheckable() && action->isChecked();
    EXPECT_TRUE(exportedChecked);
}

} // namespace
} // namespace zeb::test
