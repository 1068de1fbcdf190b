// The focus reports of the driver's GNOME Shell extension, on a private bus the test starts: who may report
// (the owner of org.gnome.Shell that is also the compositor's process), what a report becomes, and how
// XWayland's watcher, which runs inside this one, and the extension share the work. Every connection here is
// this process's, so "the compositor's pid" is this process's or another one, as a case needs.

#include "gui/desktop/gnome_shell_focus_watcher.h"

#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

namespace zeb::gui {
namespace {

using platform::FocusedWindow;

// XWayland's watcher: the test plays its reports.
class StandInXWayland : public platform::FocusWatcher {
public:
    bool start(Listener listener, std::string*) override {
        listener_ = std::move(listener);
        return true;
    }
    void stop() override { listener_ = {}; }
    std::vector<FocusedWindow> openWindows() const override { return {{7, "xterm", "XTerm"}}; }
    void report(const FocusedWindow& window) {
        if (listener_)
            listener_(window);
    }
    bool running() const { return static_cast<bool>(listener_); }

private:
    Listener listener_;
};

struct Report {
    QString appId;
    QString wmClass;
    int pid = 0;
    bool xClient = false;
};

class GnomeShellFocusWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.start())
            GTEST_SKIP() << "no dbus-daemon";
        driverBus_ = bus_.connect(QStringLiteral("driver"));
        shellBus_ = bus_.connect(QStringLiteral("shell"));
        otherBus_ = bus_.connect(QStringLiteral("other"));
        ASSERT_TRUE(shellBus_.registerService(QStringLiteral("org.gnome.Shell")));
    }

    void startWatcher(StandInXWayland* xwayland) {
        watcher_ = std::make_unique<GnomeShellFocusWatcher>(xwayland, driverBus_, [this] { return compositor_; });
        std::string why;
        ASSERT_TRUE(watcher_->start([this](const FocusedWindow& window) { heard_.push_back(window); }, &why)) << why;
    }

    // Sends a report from `from` and waits for its answer: the D-Bus error's name, empty when taken.
    QString report(QDBusConnection& from, const Report& r) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            driverBus_.baseService(), QLatin1String(GnomeShellFocusWatcher::kReportPath),
            QLatin1String(GnomeShellFocusWatcher::kReportInterface), QStringLiteral("WindowFocused"));
        call << r.appId << r.wmClass << r.pid << r.xClient;
        QDBusPendingCall pending = from.asyncCall(call);
        EXPECT_TRUE(test::processEventsUntil([&] { return pending.isFinished(); }));
        return pending.isError() ? pending.error().name() : QString();
    }

    test::PrivateBus bus_;
    QDBusConnection driverBus_{QString()};
    QDBusConnection shellBus_{QString()};
    QDBusConnection otherBus_{QString()};
    std::optional<std::int64_t> compositor_ = ::getpid();
    std::unique_ptr<GnomeShellFocusWatcher> watcher_;
    std::vector<FocusedWindow> heard_;
};

TEST_F(GnomeShellFocusWatcherTest, OnlyTheShellThatIsTheCompositorMayReport) {
    const Report game{QStringLiteral("org.zeb.NativeGame"), QStringLiteral("org.zeb.NativeGame"), 4242, false};
    const QString denied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

    // The owner of org.gnome.Shell while the compositor is another process: a client took the name.
    compositor_ = ::getpid() + 1;
    startWatcher(nullptr);
    EXPECT_EQ(report(shellBus_, game), denied);
    EXPECT_TRUE(heard_.empty());
    EXPECT_FALSE(watcher_->extensionRunning()) << "a refused report counts for nothing";

    // No compositor to be found at the start (no Wayland display socket yet): nobody, until it can be told.
    compositor_ = std::nullopt;
    startWatcher(nullptr);
    EXPECT_EQ(report(shellBus_, game), denied);
    EXPECT_TRUE(heard_.empty());
    compositor_ = ::getpid();
    // Another client of the bus, without the shell's name.
    EXPECT_EQ(report(otherBus_, game), denied);
    EXPECT_TRUE(heard_.empty());

    // The compositor's process and the name's owner: gnome-shell.
    EXPECT_EQ(report(shellBus_, game), QString());
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0], (FocusedWindow{4242, "org.zeb.NativeGame", "org.zeb.NativeGame"}));
    EXPECT_TRUE(watcher_->extensionRunning());

    // The name taken over by another client: the old owner's reports are refused from then on.
    EXPECT_TRUE(shellBus_.unregisterService(QStringLiteral("org.gnome.Shell")));
    ASSERT_TRUE(otherBus_.registerService(QStringLiteral("org.gnome.Shell")));
    EXPECT_EQ(report(shellBus_, game), denied);
    EXPECT_EQ(heard_.size(), 1u);
}

TEST_F(GnomeShellFocusWatcherTest, NativeWindowsAreNamedByAppIdAndWmClass) {
    startWatcher(nullptr);
    const struct {
        Report report;
        FocusedWindow window;
    } cases[] = {
        {{QStringLiteral("org.zeb.NativeGame"), QStringLiteral("native-game"), 10, false},
         {10, "native-game", "org.zeb.NativeGame"}},
        // No application id: the WM class is the class, as an X window's would be.
        {{QString(), QStringLiteral("blender"), 11, false}, {11, "", "blender"}},
        // An unknown pid: 0, never a process of that number.
        {{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus"), -1, false},
         {0, "org.gnome.Nautilus", "org.gnome.Nautilus"}},
        // No window has the focus.
        {{QString(), QString(), 0, false}, {}},
        // Without XWayland's watcher, X clients come from the extension.
        {{QString(), QStringLiteral("game.exe"), 12, true}, {12, "", "game.exe"}},
        // A class longer than any rule's name is cut.
        {{QString(2000, QLatin1Char('a')), QString(), 13, false}, {13, "", std::string(1024, 'a')}},
    };
    for (const auto& c : cases) {
        heard_.clear();
        ASSERT_EQ(report(shellBus_, c.report), QString());
        ASSERT_EQ(heard_.size(), 1u) << c.report.wmClass.toStdString();
        EXPECT_EQ(heard_[0], c.window) << c.report.appId.toStdString() << " / " << c.report.wmClass.toStdString();
    }
}

TEST_F(GnomeShellFocusWatcherTest, XWaylandServesUntilTheExtensionReportsAndEachChangeComesOnce) {
    StandInXWayland xwayland;
    startWatcher(&xwayland);
    ASSERT_TRUE(xwayland.running());
    const FocusedWindow xterm{7, "xterm", "XTerm"};

    // The extension has not reported: XWayland's None (a native window, or none) counts as unknown.
    xwayland.report({});
    xwayland.report(xterm);
    EXPECT_EQ(heard_, (std::vector<FocusedWindow>{{}, xterm}));

    // It reports: None is left to it, XWayland's X windows still come (with both parts of WM_CLASS), the
    // extension's report of an X client does not come twice.
    heard_.clear();
    ASSERT_EQ(report(shellBus_, {QStringLiteral("org.zeb.NativeGame"), QStringLiteral("game"), 20, false}), QString());
    xwayland.report({});
    ASSERT_EQ(report(shellBus_, {QString(), QStringLiteral("XTerm"), 7, true}), QString());
    xwayland.report(xterm);
    EXPECT_EQ(heard_, (std::vector<FocusedWindow>{{20, "game", "org.zeb.NativeGame"}, xterm}));

    // The shell says the extension stopped: XWayland's None counts again.
    heard_.clear();
    watcher_->setExtensionRunning(false);
    xwayland.report({});
    EXPECT_EQ(heard_, std::vector<FocusedWindow>{FocusedWindow{}});
    EXPECT_EQ(watcher_->openWindows(), std::vector<FocusedWindow>{xterm});

    // Stopped: XWayland's watcher with it, and the extension's calls find no object.
    watcher_->stop();
    EXPECT_FALSE(xwayland.running());
    heard_.clear();
    EXPECT_EQ(report(shellBus_, {QStringLiteral("org.zeb.NativeGame"), QString(), 20, false}),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    EXPECT_TRUE(heard_.empty());
}

} // namespace
} // namespace zeb::gui
