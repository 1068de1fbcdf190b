// The windows KWin activates, from the script the watcher has KWin load: against a stand-in of KWin's
// scripting interface on a private bus that the test starts. The stand-in owns org.kde.KWin, loads and
// runs scripts as KWin 5 (the script at /<id>) or KWin 6 (/Scripting/Script<id>) does, and reports windows
// to the bus name the script it loaded names, as the script does inside KWin. Another client of the bus
// plays a program that tries to report windows of its own.

#include "gui/desktop/kwin_focus_watcher.h"

#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

namespace zeb::gui {
namespace {

using platform::FocusedWindow;

enum class ScriptPath { KWin5, KWin6 };

// A script KWin has loaded: its object answers run().
class StandInScript : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")
public:
    int runs = 0;
public Q_SLOTS:
    void run() { ++runs; }
    void stop() {}
};

// KWin's /Scripting object, as far as the watcher uses it.
class StandInScripting : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    StandInScripting(QDBusConnection bus, ScriptPath layout) : bus_(std::move(bus)), layout_(layout) {}

    struct Loaded {
        QString file;
        QString text;
        mode_t fileMode = 0;
        mode_t folderMode = 0;
        QString objectPath;
        std::unique_ptr<StandInScript> script;
    };

    // Each call in order: "loadScript <plugin>", "unloadScript <plugin>".
    QStringList calls;
    std::map<QString, Loaded> loaded; // by plugin name
    int nextId = 0;

    // A script under `plugin` that a driver killed earlier left behind.
    void leaveLoaded(const QString& plugin) {
        Loaded& entry = loaded[plugin];
        entry.objectPath = objectPathFor(nextId++);
        entry.script = std::make_unique<StandInScript>();
    }

    // The bus name the loaded script under `plugin` reports to.
    QString reportTarget(const QString& plugin) const {
        const auto found = loaded.find(plugin);
        if (found == loaded.end())
            return {};
        const auto match = QRegularExpression(QStringLiteral("var driver = \"([^\"]*)\";")).match(found->second.text);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    bool runs(const QString& plugin) const {
        const auto found = loaded.find(plugin);
        return found != loaded.end() && found->second.script && found->second.script->runs > 0;
    }

public Q_SLOTS:
    int loadScript(const QString& file, const QString& plugin) {
        calls << QStringLiteral("loadScript ") + plugin;
        if (loaded.count(plugin))
            return -1; // as KWin: one script per plugin name
        Loaded& entry = loaded[plugin];
        entry.file = file;
        QFile read(file);
        if (read.open(QIODevice::ReadOnly))
            entry.text = QString::fromUtf8(read.readAll());
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) == 0)
            entry.fileMode = info.st_mode & 07777;
        if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info) == 0)
            entry.folderMode = info.st_mode & 07777;
        const int id = nextId++;
        entry.objectPath = objectPathFor(id);
        entry.script = std::make_unique<StandInScript>();
        bus_.registerObject(entry.objectPath, entry.script.get(), QDBusConnection::ExportAllSlots);
        return id;
    }
    bool unloadScript(const QString& plugin) {
        calls << QStringLiteral("unloadScript ") + plugin;
        const auto found = loaded.find(plugin);
        if (found == loaded.end())
            return false;
        bus_.unregisterObject(found->second.objectPath);
        loaded.erase(found);
        return true;
    }
    bool isScriptLoaded(const QString& plugin) { return loaded.count(plugin) > 0; }

private:
    QString objectPathFor(int id) const {
        return layout_ == ScriptPath::KWin6 ? QStringLiteral("/Scripting/Script%1").arg(id)
                                            : QStringLiteral("/%1").arg(id);
    }

    QDBusConnection bus_;
    ScriptPath layout_;
};

const QString kPlugin = QString::fromLatin1(KWinFocusWatcher::kPluginName);

class KWinFocusWatcherTest : public ::testing::TestWithParam<ScriptPath> {
protected:
    void SetUp() override {
        if (!bus.start())
            GTEST_SKIP() << "dbus-daemon is not installed";
        watcherBus = bus.connect(QStringLiteral("watcher"));
        kwinBus = bus.connect(QStringLiteral("kwin"));
        intruder = bus.connect(QStringLiteral("intruder"));
        ASSERT_TRUE(watcherBus.isConnected() && kwinBus.isConnected() && intruder.isConnected());
        watcher = std::make_unique<KWinFocusWatcher>(watcherBus);
    }
    void TearDown() override { watcher.reset(); }

    // KWin appears on the bus with its scripting object.
    void startKWin() {
        scripting = std::make_unique<StandInScripting>(kwinBus, GetParam());
        ASSERT_TRUE(
            kwinBus.registerObject(QStringLiteral("/Scripting"), scripting.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(kwinBus.registerService(QStringLiteral("org.kde.KWin")));
    }

    bool startWatcher() {
        std::string why;
        const bool started = watcher->start([this](const FocusedWindow& window) { seen.push_back(window); }, &why);
        EXPECT_TRUE(started) << why;
        return started && test::processEventsUntil([this] { return scripting->runs(kPlugin); });
    }

    // A call of the report interface from `from` to the bus name `to`, waited for with the event loop
    // running (the watcher answers on this thread); the reply.
    static QDBusMessage report(QDBusConnection& from, const QString& to, const QString& method,
                               const QStringList& values) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(to, QString::fromLatin1(KWinFocusWatcher::kReportPath),
                                           QString::fromLatin1(KWinFocusWatcher::kReportInterface), method);
        for (const QString& value : values)
            call << value;
        QDBusPendingCall pending = from.asyncCall(call);
        (void)test::processEventsUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    QDBusMessage fromKWin(const QString& method, const QStringList& values) {
        return report(kwinBus, scripting->reportTarget(kPlugin), method, values);
    }

    test::PrivateBus bus;
    QDBusConnection watcherBus{QString()};
    QDBusConnection kwinBus{QString()};
    QDBusConnection intruder{QString()};
    std::unique_ptr<StandInScripting> scripting;
    std::unique_ptr<KWinFocusWatcher> watcher;
    std::vector<FocusedWindow> seen;
};

TEST_P(KWinFocusWatcherTest, LoadsAPrivateScriptRunsItAndHandsOnWhatItReportsUntilStopped) {
    startKWin();
    ASSERT_TRUE(startWatcher());
    const StandInScripting::Loaded& script = scripting->loaded.at(kPlugin);
    // Nobody but the user may read or change what KWin runs.
    EXPECT_EQ(script.fileMode, 0600u);
    EXPECT_EQ(script.folderMode & 077, 0u);
    EXPECT_EQ(scripting->reportTarget(kPlugin), watcherBus.baseService());
    const QString file = script.file;

    // A native Wayland window (app id, executable), an X client without a pid, and no window at all.
    EXPECT_EQ(fromKWin(QStringLiteral("Activated"),
                       {QStringLiteral("org.game.Quake"), QStringLiteral("quake"), QStringLiteral("4242")})
                  .type(),
              QDBusMessage::ReplyMessage);
    fromKWin(QStringLiteral("Activated"), {QStringLiteral("xterm"), QStringLiteral("shell"), QStringLiteral("0")});
    fromKWin(QStringLiteral("Activated"), {QString(), QString(), QStringLiteral("0")});
    EXPECT_EQ(seen, (std::vector<FocusedWindow>{{4242, "quake", "org.game.Quake"}, {0, "shell", "xterm"}, {}}));
    // KWin has read the script once it reports: the file is gone.
    EXPECT_FALSE(QFile::exists(file));

    watcher->stop();
    ASSERT_TRUE(test::processEventsUntil([this] { return !scripting->isScriptLoaded(kPlugin); }));
    EXPECT_EQ(scripting->calls.back(), QStringLiteral("unloadScript ") + kPlugin);
    // A report that was on its way when the driver stopped reaches nobody.
    const QDBusMessage late = report(kwinBus, watcherBus.baseService(), QStringLiteral("Activated"),
                                     {QStringLiteral("org.game.Quake"), QStringLiteral("quake"), QStringLiteral("1")});
    EXPECT_EQ(late.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_P(KWinFocusWatcherTest, ReportsFromAnyoneButKWinAreRefusedAndChangeNothing) {
    startKWin();
    ASSERT_TRUE(startWatcher());
    const QString target = scripting->reportTarget(kPlugin);
    const QStringList game = {QStringLiteral("org.game.Quake"), QStringLiteral("quake"), QStringLiteral("4242")};

    for (const QString& method : {QStringLiteral("Activated"), QStringLiteral("Opened")}) {
        const QDBusMessage refused = report(intruder, target, method, game);
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << method.toStdString();
        EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
            << method.toStdString();
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(watcher->openWindows().empty());
    // A refused report does not count as KWin's: the script's file stays until KWin itself reports.
    EXPECT_TRUE(QFile::exists(scripting->loaded.at(kPlugin).file));

    fromKWin(QStringLiteral("Opened"), game);
    const QDBusMessage closeByIntruder = report(intruder, target, QStringLiteral("Closed"), game);
    EXPECT_EQ(closeByIntruder.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(watcher->openWindows(), (std::vector<FocusedWindow>{{4242, "quake", "org.game.Quake"}}));
}

TEST_P(KWinFocusWatcherTest, OpenWindowsFollowWhatTheScriptReportsOpenedAndClosed) {
    startKWin();
    ASSERT_TRUE(startWatcher());
    const QStringList editor = {QStringLiteral("org.kde.kate"), QStringLiteral("kate"), QStringLiteral("10")};
    const QStringList game = {QStringLiteral("steam_app_70"), QStringLiteral("hl.exe"), QStringLiteral("20")};
    fromKWin(QStringLiteral("Opened"), editor);
    fromKWin(QStringLiteral("Opened"), game);
    fromKWin(QStringLiteral("Opened"), editor); // a second window of the same program
    fromKWin(QStringLiteral("Closed"), editor);
    // A close of a window never reported open (a pid that is not a number reads as unknown) changes nothing.
    fromKWin(QStringLiteral("Closed"), {QStringLiteral("steam_app_70"), QStringLiteral("hl.exe"), QStringLiteral("x")});
    EXPECT_EQ(watcher->openWindows(),
              (std::vector<FocusedWindow>{{20, "hl.exe", "steam_app_70"}, {10, "kate", "org.kde.kate"}}));
    // A program may give its window a class of any length: what is kept is bounded (and matches no rule).
    fromKWin(QStringLiteral("Opened"),
             {QString(100000, QLatin1Char('c')), QString(100000, QLatin1Char('n')), QStringLiteral("30")});
    const std::vector<FocusedWindow> open = watcher->openWindows();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open.back().windowClass, std::string(1024, 'c'));
    EXPECT_EQ(open.back().windowInstance, std::string(1024, 'n'));

    // A new start begins with the windows the new script reports.
    watcher->stop();
    EXPECT_TRUE(watcher->openWindows().empty());
}

TEST_P(KWinFocusWatcherTest, AScriptAKilledDriverLeftLoadedIsUnloadedSoTheNewOneRuns) {
    startKWin();
    scripting->leaveLoaded(kPlugin);
    ASSERT_TRUE(startWatcher());
    EXPECT_EQ(scripting->calls,
              (QStringList{QStringLiteral("unloadScript ") + kPlugin, QStringLiteral("loadScript ") + kPlugin}));
    fromKWin(QStringLiteral("Activated"),
             {QStringLiteral("org.game.Quake"), QStringLiteral("quake"), QStringLiteral("1")});
    EXPECT_EQ(seen.size(), 1u);
}

TEST_P(KWinFocusWatcherTest, WithoutKWinStartSaysWhyAndAfterKWinHasGoneStopLeavesNothingBehind) {
    std::string why;
    EXPECT_FALSE(watcher->start([this](const FocusedWindow& window) { seen.push_back(window); }, &why));
    EXPECT_NE(why.find("KWin"), std::string::npos) << why;
    watcher->stop(); // after a failed start: nothing to do

    startKWin();
    ASSERT_TRUE(startWatcher());
    const QString file = scripting->loaded.at(kPlugin).file;
    // A Wayland logout ends KWin before the driver.
    ASSERT_TRUE(kwinBus.unregisterService(QStringLiteral("org.kde.KWin")));
    kwinBus.unregisterObject(QStringLiteral("/Scripting"));
    scripting.reset();
    watcher->stop();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));

    // The report object went with the stop: a KWin of a new session gets a watcher that starts again.
    startKWin();
    ASSERT_TRUE(startWatcher());
    fromKWin(QStringLiteral("Activated"),
             {QStringLiteral("org.game.Quake"), QStringLiteral("quake"), QStringLiteral("1")});
    EXPECT_EQ(seen, (std::vector<FocusedWindow>{{1, "quake", "org.game.Quake"}}));
}

INSTANTIATE_TEST_SUITE_P(ScriptObjectPath, KWinFocusWatcherTest,
                         ::testing::Values(ScriptPath::KWin5, ScriptPath::KWin6),
                         [](const ::testing::TestParamInfo<ScriptPath>& info) {
                             return info.param == ScriptPath::KWin5 ? std::string("KWin5") : std::string("KWin6");
                         });

} // namespace
} // namespace zeb::gui

#include "kwin_focus_watcher_test.moc"
