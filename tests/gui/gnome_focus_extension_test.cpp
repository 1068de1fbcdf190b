// The driver keeping its GNOME Shell extension on while rules are on: against a stand-in of gnome-shell's
// org.gnome.Shell.Extensions on a private bus, GNOME Shell's settings in memory (enabled-extensions,
// disabled-extensions) and the whole driver on doubles. The stand-in answers GetExtensionInfo with the state
// a case gives (nothing: it does not know the extension), and EnableExtension as GNOME Shell does: the uuid
// into enabled-extensions. The stand-in answers on a thread of its own, as the real shell is a process of its
// own: the driver waits for its answers.

#include "gui/desktop/gnome_focus_extension.h"
#include "gui/desktop/gnome_shell_focus_watcher.h"

#include "support/driver_fixture.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "support/test_gsettings.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QThread>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>

namespace zeb::gui {
namespace {

using State = GnomeFocusExtension::State;
constexpr const char* kUuid = GnomeFocusExtension::kUuid;

// GNOME Shell's settings, as the user and the shell see them.
std::vector<std::string> shellList(const char* key) {
    GSettings* settings = g_settings_new("org.gnome.shell");
    gchar** values = g_settings_get_strv(settings, key);
    std::vector<std::string> list;
    for (gchar** value = values; *value; ++value)
        list.emplace_back(*value);
    g_strfreev(values);
    g_object_unref(settings);
    return list;
}
void setShellList(const char* key, const std::vector<std::string>& list) {
    GSettings* settings = g_settings_new("org.gnome.shell");
    std::vector<const gchar*> values;
    for (const std::string& value : list)
        values.push_back(value.c_str());
    values.push_back(nullptr);
    g_settings_set_strv(settings, key, values.data());
    g_object_unref(settings);
}

// /org/gnome/Shell of gnome-shell, as far as the driver asks it. Its thread answers; the test sets it up
// under `mutex`.
class StandInShell : public QDBusVirtualObject {
public:
    std::mutex mutex;
    std::optional<int> state; // the extension's; nothing: the shell does not know it
    bool userExtensionsEnabled = true;
    QString version = QStringLiteral("43.9");
    QStringList calls; // the methods called, in order

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::scoped_lock lock(mutex);
        calls << message.member();
        QVariantList answer;
        if (message.member() == QLatin1String("GetExtensionInfo")) {
            QVariantMap info;
            if (state)
                info.insert(QStringLiteral("state"), double(*state));
            answer << QVariant::fromValue(info);
        } else if (message.member() == QLatin1String("EnableExtension")) {
            const bool known = state.has_value();
            if (known) {
                std::vector<std::string> list = shellList("enabled-extensions");
                if (std::find(list.begin(), list.end(), kUuid) == list.end())
                    list.emplace_back(kUuid);
                setShellList("enabled-extensions", list);
            }
            answer << known;
        } else if (message.member() == QLatin1String("Get")) {
            const QString property = message.arguments().value(1).toString();
            answer << QVariant::fromValue(QDBusVariant(
                property == QLatin1String("ShellVersion") ? QVariant(version) : QVariant(userExtensionsEnabled)));
        } else {
            return false;
        }
        connection.send(message.createReply(answer));
        return true;
    }
};

class GnomeFocusExtensionTest : public test::DriverFixture {
protected:
    void SetUp() override {
        const std::string problem = test::useTestGSettings();
        ASSERT_EQ(problem, "");
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.shell", TRUE) : nullptr;
        if (!schema)
            GTEST_SKIP() << "GNOME Shell's settings schema is not installed";
        g_settings_schema_unref(schema);
        if (!bus_.start())
            GTEST_SKIP() << "no dbus-daemon";
        setShellList("enabled-extensions", userList_);
        setShellList("disabled-extensions", {});
        shellBus_ = bus_.connect(QStringLiteral("shell"));
        driverBus_ = bus_.connect(QStringLiteral("driver"));
        shellThread_.start();
        shell_.moveToThread(&shellThread_);
        ASSERT_TRUE(shellBus_.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), &shell_));
        ASSERT_TRUE(shellBus_.registerService(QStringLiteral("org.gnome.Shell")));
        // A build tree's copies of the extension, and the folders the shell reads.
        for (const char* variant : {"43", "45"}) {
            const std::filesystem::path folder = home_ / "build/gnome-shell" / variant / kUuid;
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "extension.js") << "// " << variant;
            std::ofstream(folder / "metadata.json") << "{}";
        }
        places_.buildCopies = home_ / "build/gnome-shell";
        places_.installedCopy = home_ / "prefix/share/gnome-shell/extensions" / kUuid;
        places_.shellFolders = {home_ / "local/gnome-shell/extensions", home_ / "usr/gnome-shell/extensions"};
        places_.recordFile = home_ / "config/.zeb-gnome-extension";
        ASSERT_TRUE(startWithMouse());
        watcher_ = std::make_unique<GnomeShellFocusWatcher>(nullptr, driverBus_, [] { return std::nullopt; });
    }
    void TearDown() override {
        extension_.reset();
        watcher_.reset();
        if (shellThread_.isRunning()) {
            shellBus_.unregisterObject(QStringLiteral("/org/gnome/Shell"));
            shellThread_.quit();
            shellThread_.wait();
        }
    }
    QStringList shellCalls() {
        std::scoped_lock lock(shell_.mutex);
        return shell_.calls;
    }

    GnomeFocusExtension& startExtension() {
        extension_ = std::make_unique<GnomeFocusExtension>(*driver, *watcher_, places_, driverBus_);
        extension_->start();
        return *extension_;
    }
    std::filesystem::path userCopy() const { return places_.shellFolders.front() / kUuid / "extension.js"; }
    std::vector<std::string> userListWith(const char* entry) const {
        std::vector<std::string> list = userList_;
        list.emplace_back(entry);
        return list;
    }

    test::PrivateBus bus_;
    QDBusConnection shellBus_{QString()};
    QDBusConnection driverBus_{QString()};
    QThread shellThread_;
    StandInShell shell_;
    test::TempDir home_;
    GnomeFocusExtension::Places places_;
    const std::vector<std::string> userList_{"user-one@example.org", "user-two@example.org"};
    std::unique_ptr<GnomeShellFocusWatcher> watcher_;
    std::unique_ptr<GnomeFocusExtension> extension_;
};

// A shell that does not know the extension (a build tree, or installed during this login): the copy, the
// list for the next login, the note once; rules off give the user's list back.
TEST_F(GnomeFocusExtensionTest, UnknownToTheShellItIsInstalledForTheNextLoginAndTakenOutWithTheRules) {
    GnomeFocusExtension& extension = startExtension();
    EXPECT_EQ(extension.state(), State::Idle);
    EXPECT_TRUE(shellCalls().isEmpty()) << "asked the shell with no rule on";

    QSignalSpy noted(&extension, &GnomeFocusExtension::nextLoginNoted);
    for (const auto& [version, variant] : {std::pair{"43.9", "// 43"}, std::pair{"46.1", "// 45"}}) {
        {
            std::scoped_lock lock(shell_.mutex);
            shell_.version = QString::fromLatin1(version);
        }
        std::filesystem::remove_all(places_.shellFolders.front());
        ASSERT_EQ(driver->addApplicationRule("org.zeb.NativeGame", 3), std::nullopt);
        EXPECT_EQ(extension.state(), State::NextLogin) << version;
        std::ifstream copy(userCopy());
        std::string text;
        std::getline(copy, text);
        EXPECT_EQ(text, variant) << "the copy for GNOME Shell " << version;
        EXPECT_EQ(shellList("enabled-extensions"), userListWith(kUuid));
        EXPECT_TRUE(std::filesystem::exists(places_.recordFile));

        ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
        EXPECT_EQ(extension.state(), State::Idle);
        EXPECT_EQ(shellList("enabled-extensions"), userList_);
        EXPECT_FALSE(std::filesystem::exists(places_.recordFile));
        ASSERT_EQ(driver->enableApplicationRules(true), std::nullopt);
        ASSERT_EQ(driver->removeApplicationRule("org.zeb.NativeGame"), std::nullopt);
        EXPECT_EQ(shellList("enabled-extensions"), userList_) << "the last rule removed";
    }
    EXPECT_EQ(noted.count(), 1) << "the status line's note comes once a run";
    EXPECT_EQ(shellCalls().count(QStringLiteral("EnableExtension")), 0);
}

// An entry the user made is the user's: the driver neither adds it again nor takes it out. A copy in a
// folder the shell reads needs no user copy.
TEST_F(GnomeFocusExtensionTest, TheUsersOwnEntryAndASystemCopyAreLeftAlone) {
    const std::filesystem::path system = places_.shellFolders.back() / kUuid;
    std::filesystem::create_directories(system);
    std::ofstream(system / "metadata.json") << "{}";
    setShellList("enabled-extensions", userListWith(kUuid));
    GnomeFocusExtension& extension = startExtension();
    ASSERT_EQ(driver->addApplicationRule("org.zeb.NativeGame", 3), std::nullopt);
    EXPECT_EQ(extension.state(), State::NextLogin);
    EXPECT_FALSE(std::filesystem::exists(userCopy())) << "a user copy beside the system's";
    ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
    EXPECT_EQ(shellList("enabled-extensions"), userListWith(kUuid));
}

// A shell that knows the extension: enabled there unless the user said otherwise; what the dialog is told.
TEST_F(GnomeFocusExtensionTest, AKnownExtensionIsEnabledUnlessTheUserSwitchedItOffOrItFailed) {
    const struct {
        const char* what;
        int shellState;
        bool userExtensionsEnabled;
        bool inDisabledList;
        State state;
        bool enableAsked;
    } cases[] = {
        {"disabled: enabled at once", 2, true, false, State::Enabling, true},
        {"running already", 1, true, false, State::Running, false},
        {"every extension switched off", 2, false, false, State::ExtensionsOff, false},
        {"switched off in the Extensions app", 2, true, true, State::SwitchedOff, false},
        {"in an error state", 3, true, false, State::Failed, false},
        {"made for another GNOME Shell", 4, true, false, State::Failed, false},
    };
    for (const auto& c : cases) {
        setShellList("enabled-extensions", userList_);
        setShellList("disabled-extensions",
                     c.inDisabledList ? std::vector<std::string>{kUuid} : std::vector<std::string>{});
        {
            std::scoped_lock lock(shell_.mutex);
            shell_.state = c.shellState;
            shell_.userExtensionsEnabled = c.userExtensionsEnabled;
            shell_.calls.clear();
        }
        GnomeFocusExtension& extension = startExtension();
        ASSERT_EQ(driver->addApplicationRule("org.zeb.NativeGame", 3), std::nullopt);
        EXPECT_EQ(extension.state(), c.state) << c.what;
        EXPECT_EQ(shellCalls().contains(QStringLiteral("EnableExtension")), c.enableAsked) << c.what;
        EXPECT_EQ(watcher_->extensionRunning(), c.shellState == 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(userCopy())) << c.what << ": a copy for a shell that has one";

        // The shell tells that it runs the extension now.
        if (c.enableAsked) {
            EXPECT_EQ(shellList("enabled-extensions"), userListWith(kUuid));
            {
                std::scoped_lock lock(shell_.mutex);
                shell_.state = 1;
            }
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/gnome/Shell"),
                                                             QStringLiteral("org.gnome.Shell.Extensions"),
                                                             QStringLiteral("ExtensionStateChanged"));
            signal << QString::fromLatin1(kUuid) << QVariant::fromValue(QVariantMap{{QStringLiteral("state"), 1.0}});
            shellBus_.send(signal);
            EXPECT_TRUE(test::processEventsUntil([&] { return extension.state() == State::Running; })) << c.what;
            EXPECT_TRUE(watcher_->extensionRunning());
        }
        ASSERT_EQ(driver->removeApplicationRule("org.zeb.NativeGame"), std::nullopt);
        EXPECT_EQ(shellList("enabled-extensions"), userList_) << c.what;
        extension_.reset();
    }
}

} // namespace
} // namespace zeb::gui
