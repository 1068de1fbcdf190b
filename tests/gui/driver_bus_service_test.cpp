// The running driver from the shell: its D-Bus service on a private bus started by the test, called
// through zeb-gmouse-ctl's own client as a script calls it. The window and the virtual mouse show what a
// script changed at once; refusals leave the files, the window and the mouse as they were; the commands
// that read print through the driver what they print from the files.

#include "gui/dbus/driver_bus_service.h"

#include "core/app/driver_bus.h"
#include "core/macros/macro_panel.h"
#include "core/settings/app_rules.h"
#include "core/settings/profile_check.h"
#include "core/settings/profile_store.h"
#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"
#include "ctl/bus_backend.h"
#include "ctl/ctl_commands.h"
#include "ctl/file_backend.h"
#include "support/device_fixture.h"
#include "support/driver_fixture.h"
#include "support/foreign_lock_holder.h"
#include "support/private_bus.h"
#include "support/recording_driver_view.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace zeb::gui {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// Receives the driver's ProfileChanged signal as any client of the bus does.
class ProfileChangedRecorder : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void record(int n) { seen.push_back(n); }

public:
    std::vector<int> seen;
};

// Receives org.freedesktop.DBus.Properties.PropertiesChanged of the driver as any client of the bus does.
class PropertiesChangedRecorder : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void record(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        interfaces.push_back(interface);
        seen.push_back(changed);
        invalidatedSeen += invalidated;
    }

public:
    std::vector<QString> interfaces;
    std::vector<QVariantMap> seen;
    QStringList invalidatedSeen;
    // Every announced value of `property`, in order.
    QVariantList valuesOf(const QString& property) const {
        QVariantList values;
        for (const QVariantMap& changed : seen)
            if (changed.contains(property))
                values.append(changed.value(property));
        return values;
    }
};

// Receives the driver's ApplicationRulesChanged signal as any client of the bus does.
class RulesChangedRecorder : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void record() { ++seen; }

public:
    int seen = 0;
};

struct CtlOutput {
    int status = -1;
    std::string out;
    std::string err;
};

// The service on the driver alone; the window is a recording view. DriverBusWithWindowTest below adds the
// window where a test is about what it shows.
class DriverBusTest : public test::DriverFixture {
protected:
    virtual bool withWindow() const { return false; }
    // What the folder holds before the driver starts, beyond the sample files.
    virtual void prepareFolder() {}
    void SetUp() override {
        if (!bus.start())
            GTEST_SKIP() << "dbus-daemon is not installed";
        prepareFolder();
        if (withWindow())
            ASSERT_TRUE(startWithMouse());
        else
            ASSERT_EQ(startWithoutWindow(view), Driver::StartOutcome::Running);
        service = std::make_unique<DriverBusService>(*driver);
        ASSERT_EQ(service->publish(bus.connect(QStringLiteral("driver"))), std::nullopt);
        script = bus.connect(QStringLiteral("script"));
        ASSERT_TRUE(ctl::driverRuns(script));
        // Any sender: only the driver is on this bus.
        ASSERT_TRUE(script.connect(QString(), QString::fromLatin1(kDriverBusPath),
                                   QString::fromLatin1(kDriverBusInterface), QStringLiteral("ProfileChanged"), &changes,
                                   SLOT(record(int))));
        ASSERT_TRUE(script.connect(QString(), QString::fromLatin1(kDriverBusPath),
                                   QString::fromLatin1(kDriverBusInterface), QStringLiteral("ApplicationRulesChanged"),
                                   &rulesChanges, SLOT(record())));
        ASSERT_TRUE(script.connect(
            QString(), QString::fromLatin1(kDriverBusPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &properties, SLOT(record(QString, QVariantMap, QStringList))));
        // Start-up's own full write is announced too; the tests count what comes after it.
        ASSERT_TRUE(test::processEventsUntil([this] { return !changes.seen.empty(); }));
        EXPECT_EQ(changes.seen, std::vector<int>{1});
        changes.seen.clear();
        properties.seen.clear();
    }
    void TearDown() override { service.reset(); }

    CtlOutput ctl(std::vector<std::string> arguments) {
        std::ostringstream out, err;
        const int status = ctl::runCtl(
            arguments, [this](const ctl::GlobalOptions&) { return std::make_unique<ctl::BusBackend>(script); }, out,
            err);
        return {status, out.str(), err.str()};
    }
    // The same command on the files, as zeb-gmouse-ctl runs it while no driver runs.
    CtlOutput ctlOnFiles(std::vector<std::string> arguments, platform::HidBus* hid = nullptr) {
        AppPaths paths;
        paths.exeDir = dir.path();
        std::ostringstream out, err;
        const int status = ctl::runCtl(
            arguments,
            [&](const ctl::GlobalOptions&) { return std::make_unique<ctl::FileBackend>(paths, hid ? *hid : mouse); },
            out, err);
        return {status, out.str(), err.str()};
    }
    QDBusMessage callDirectly(const char* method, const QVariantList& arguments, int timeoutMs = -1) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                           QString::fromLatin1(kDriverBusInterface), QString::fromLatin1(method));
        call.setArguments(arguments);
        return script.call(call, QDBus::BlockWithGui, timeoutMs);
    }
    QDBusMessage readProperty(const char* name, int timeoutMs) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(kDriverBusInterface) << QString::fromLatin1(name);
        return script.call(get, QDBus::BlockWithGui, timeoutMs);
    }
    std::vector<std::string> folder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string files() { return readBytes(dir / "config.ini") + readBytes(dir / "Macro_EN.dat"); }
    ProfileValues stored(std::int32_t n) { return ProfileStore(ini).load(dir / "config.ini", n); }

    // Whether the window's picture shows main cell `cell` from the page's pressed picture (a current profile).
    bool shownPressed(int cell) {
        const LayoutCell& c = driver->layout().mainCells[static_cast<std::size_t>(cell)];
        const auto file = [&](PaintPicture p) {
            const std::u16string_view name = pictureName(SkinPage::Main, p);
            return QImage(QString::fromStdString((state.skinsDir / std::u16string(name.substr(1))).string()));
        };
        const QImage shown = dialog->renderPicture();
        const QImage down = file(PaintPicture::Down).convertToFormat(shown.format());
        const QImage normal = file(PaintPicture::Normal).convertToFormat(shown.format());
        const QPoint probe(c.x + c.width / 2, c.y + 2);
        EXPECT_NE(down.pixel(probe), normal.pixel(probe)) << "the sample skin tells them apart there";
        return shown.pixel(probe) == down.pixel(probe);
    }

    test::RecordingDriverView view;
    test::PrivateBus bus;
    std::unique_ptr<DriverBusService> service;
    QDBusConnection script{QString()};
    ProfileChangedRecorder changes;
    RulesChangedRecorder rulesChanges;
    PropertiesChangedRecorder properties;
};

class DriverBusWithWindowTest : public DriverBusTest {
protected:
    bool withWindow() const override { return true; }
};

TEST_F(DriverBusTest, IntrospectableWithItsPropertiesMethodsAndSignal) {
    const QDBusMessage reply =
        script.call(QDBusMessage::createMethodCall(
                        QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")),
                    QDBus::BlockWithGui);
    const QString xml = reply.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.zeb.GMouse1\">"))) << xml.toStdString();
    for (const char* member :
         {"<method name=\"GetProfile\">",
          "<method name=\"SetProfileValues\">",
          "<method name=\"ApplyProfile\">",
          "<method name=\"ExportProfile\">",
          "<method name=\"ImportProfile\">",
          "<method name=\"ListMacros\">",
          "<method name=\"ExportMacros\">",
          "<method name=\"ImportMacros\">",
          "<method name=\"ShowWindow\"",
          "<method name=\"Quit\"",
          "<signal name=\"ProfileChanged\">",
          "<arg name=\"n\" type=\"i\"",
          "type=\"aa{sv}\" direction=\"out\"",
          "<property name=\"Connected\" type=\"b\" access=\"read\"",
          "<property name=\"DevicePath\" type=\"s\"",
          "<property name=\"AccessDenied\" type=\"b\"",
          "<property name=\"CurrentProfile\" type=\"i\"",
          "<property name=\"Language\" type=\"i\"",
          "<property name=\"Armed\" type=\"b\"",
          "<method name=\"ListApplicationRules\">",
          "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" value=\"QList&lt;zeb::gui::BusAppRule&gt;\"/>",
          "<arg name=\"rules\" type=\"a(si)\" direction=\"out\"",
          "<arg name=\"problem\" type=\"s\" direction=\"out\"",
          "<method name=\"AddApplicationRule\">",
          "<arg name=\"name\" type=\"s\" direction=\"in\"",
          "<method name=\"RemoveApplicationRule\">",
          "<method name=\"EnableApplicationRules\">",
          "<arg name=\"enabled\" type=\"b\" direction=\"in\"",
          "<signal name=\"ApplicationRulesChanged\""})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(member))) << member;

    // The sample profile 1 has a host-executed button: not armed until the mouse confirms it.
    const CtlOutput status = ctl({"status", "--json"});
    EXPECT_EQ(status.status, ctl::kExitDone) << status.err;
    EXPECT_EQ(status.out, "{\"driverRunning\":true,\"connected\":true,\"devicePath\":\"" +
                              driver->deviceLink().devicePath() +
                              "\",\"accessDenied\":false,\"currentProfile\":1,\"language\":\"English\",\"armed\":false,"
                              "\"config\":\"" +
                              (dir / "config.ini").string() + "\"}\n");
}

TEST_F(DriverBusWithWindowTest, ApplyFromTheShellReachesTheMouseAndTheWindowAtOnce) {
    ASSERT_TRUE(shownPressed(4)); // profile 1
    const std::size_t before = reports().size();
    const CtlOutput r = ctl({"profile", "apply", "3"});
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    // Profile 3 of the sample: button 4 copies (host-executed), light mode 1, fire time 100 ms.
    const auto all = reports();
    const std::vector<std::vector<std::uint8_t>> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), test::commandReport(0x10, DeviceButtonId[4], 31)), sent.end());
    EXPECT_EQ(sent.back(), test::commandReport(0x12, 100 / 8, 0));
    EXPECT_EQ(mouse.firmware().lightMode, 1);
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_EQ(ProfileStore(ini).currentProfile(dir / "config.ini"), 3);
    EXPECT_EQ(stored(6), stored(3));
    EXPECT_TRUE(shownPressed(6)) << "the window shows profile 3";
    EXPECT_FALSE(shownPressed(4));
    EXPECT_TRUE(test::processEventsUntil([&] { return !changes.seen.empty(); }));
    EXPECT_EQ(changes.seen, std::vector<int>{3});

    // The window's own Apply is announced the same way.
    changes.seen.clear();
    driver->writeAllSettings();
    EXPECT_TRUE(test::processEventsUntil([&] { return !changes.seen.empty(); }));
    EXPECT_EQ(changes.seen, std::vector<int>{3});
}

TEST_F(DriverBusTest, AnApplyThatCannotSaveFailsWithTheFileNamed) {
    // A config.ini the user made read-only: the mouse gets the profile, the script hears that it was not kept.
    const auto config = dir / "config.ini";
    std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const auto before = std::filesystem::file_size(config);
    const CtlOutput r = ctl({"profile", "apply", "3"});
    EXPECT_EQ(r.status, ctl::kExitFailed);
    EXPECT_NE(r.err.find(config.string()), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(config), before);
    EXPECT_EQ(ProfileStore(ini).currentProfile(config), 1);
}

TEST_F(DriverBusTest, ReadsPrintWhatTheFilesGiveWithoutTheDriver) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"profile", "list"},
                                                    {"profile", "list", "--json"},
                                                    {"profile", "show", "2"},
                                                    {"profile", "show", "5", "--json"},
                                                    {"macro", "list"},
                                                    {"macro", "list", "--json"}}) {
        const CtlOutput driver = ctl(command);
        const CtlOutput files = ctlOnFiles(command);
        EXPECT_EQ(driver.status, ctl::kExitDone) << driver.err;
        EXPECT_EQ(driver.out, files.out) << command[0] << " " << command[1];
        EXPECT_FALSE(driver.out.empty());
    }
}

TEST_F(DriverBusTest, SetOfTheShownProfileChangesTheWindowAndTheFileTogether) {
    // An edit in the window not yet applied: it is kept, and saved with the script's change.
    state.settings.fireTime = 200;
    const std::size_t sentBefore = reports().size();
    ASSERT_EQ(ctl({"profile", "set", "1", "K2=copy", "DPI_SET1=2400"}).status, ctl::kExitDone);
    EXPECT_EQ(state.settings.buttonFunction[2].load(), 31);
    EXPECT_EQ(state.settings.dpiValue[1].load(), 4);
    EXPECT_EQ(state.settings.dpiValueCell[1].load(), main_cells::dpiValueCell(1, 4));
    EXPECT_EQ(state.settings.fireTime.load(), 200);
    EXPECT_EQ(stored(1), state.settings.values());
    EXPECT_EQ(reports().size(), sentBefore) << "set sends nothing";

    // Another profile: its stored values only; the window keeps its own.
    const ProfileValues shown = state.settings.values();
    ASSERT_EQ(ctl({"profile", "set", "2", "FIRE_TIME=8"}).status, ctl::kExitDone);
    EXPECT_EQ(stored(2).fireTime, 8);
    EXPECT_EQ(state.settings.values(), shown);
    EXPECT_TRUE(test::processEventsUntil([&] { return changes.seen.size() >= 2; }));
    EXPECT_EQ(changes.seen, (std::vector<int>{1, 2}));
}

TEST_F(DriverBusTest, ExportAndImportGoThroughTheDriver) {
    ASSERT_EQ(ctl({"profile", "export", "4", (dir / "four.ini").string()}).status, ctl::kExitDone);
    EXPECT_EQ(ProfileStore(ini).load(dir / "four.ini", 7), stored(4));
    ASSERT_EQ(ctl({"profile", "import", (dir / "four.ini").string(), "1"}).status, ctl::kExitDone);
    EXPECT_EQ(stored(1), stored(4));
    EXPECT_EQ(state.settings.values(), stored(4)) << "profile 1 is shown: the window takes it";

    ASSERT_EQ(ctl({"macro", "export", (dir / "mine.dat").string()}).status, ctl::kExitDone);
    EXPECT_EQ(readBytes(dir / "mine.dat"), readBytes(dir / "Macro_EN.dat"));
}

// An export as the Windows tool writes it: button 3 without a function (a profile 0 the user edited),
// button 4 on macro 9 (assigned while nine macros existed; the user has five) and the current DPI level 2
// disabled (enabled and chosen without Apply, then Cancel).
const std::string kWindowsExport = "[Config7]\r\nK1=1\r\nK2=2\r\nK3=0\r\nK4=49\r\nK5=4\r\nK6=6\r\nK7=13\r\n"
                                   "DPI_LEVEL=1\r\nWHEEL_STATUS=0\r\nMACRO_MODE2=0\r\nDPI_SET1=1\r\nDPI_SET_EN1=1\r\n"
                                   "DPI_SET2=2\r\nDPI_SET_EN2=0\r\nDPI_SET3=4\r\nDPI_SET_EN3=1\r\nDPI_SET4=0\r\n"
                                   "DPI_SET_EN4=0\r\nLED_STATUS=1\r\nDPI_SPEED=4\r\nWHEEL_SPEED=2\r\nFIRE_TIME=100\r\n";

// What the mouse receives when that profile is applied, with the fire time given in ms.
std::vector<std::vector<std::uint8_t>> windowsExportReports(int fireTime) {
    using test::commandReport;
    return {
        commandReport(0x10, 1, 1),
        commandReport(0x10, 2, 2),
        commandReport(0x10, 3, 0),  // no function: device code 0
        commandReport(0x10, 5, 31), // button 4 (device button 5): host-executed, a missing macro plays nothing
        commandReport(0x10, 4, 4),
        commandReport(0x10, 6, 31),
        commandReport(0x10, 9, 9),
        commandReport(0x11, 0, 0),
        commandReport(0x09, 1, 0xA1), // level index 1 with its step 2, light mode 1
        commandReport(0x12, static_cast<std::uint8_t>(fireTime / 8), 0),
    };
}

TEST_F(DriverBusWithWindowTest, AWindowsExportLoadsAndAppliesAlikeThroughTheWindowTheDriverAndTheFiles) {
    const fs::path file = dir / "windows.ini";
    writeBytes(file, kWindowsExport);
    const ProfileValues inFile = ProfileStore(ini).load(file, kExchangeProfileSection);
    const auto sentSince = [this](std::size_t before) {
        const auto all = reports();
        return std::vector<std::vector<std::uint8_t>>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };

    // The window: Import (header cell 14), then Apply (header cell 3) of profile 1.
    chosenFile = file;
    click(mainCell(14));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(state.settings.values(), inFile);
    std::size_t before = reports().size();
    click(mainCell(3));
    EXPECT_EQ(sentSince(before), windowsExportReports(100));
    EXPECT_EQ(stored(1), inFile);
    EXPECT_EQ(stored(6), inFile);

    // The running driver, from the shell: import into profile 2, change it, apply it.
    CtlOutput r = ctl({"profile", "import", file.string(), "2"});
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    EXPECT_EQ(stored(2), inFile);
    r = ctl({"profile", "set", "2", "FIRE_TIME=250"});
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    before = reports().size();
    r = ctl({"profile", "apply", "2"});
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    EXPECT_EQ(sentSince(before), windowsExportReports(250));
    EXPECT_EQ(state.settings.values(), stored(2));
    EXPECT_EQ(state.settings.fireTime.load(), 250);

    // zeb-gmouse-ctl on the files (no driver on its bus) does the same to profile 4, for a mouse of its own.
    platform::VirtualMouse second;
    r = ctlOnFiles({"profile", "import", file.string(), "4"}, &second);
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    EXPECT_EQ(stored(4), inFile);
    r = ctlOnFiles({"profile", "set", "4", "FIRE_TIME=250"}, &second);
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    r = ctlOnFiles({"profile", "apply", "4"}, &second);
    ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
    EXPECT_EQ(second.featureReports(), windowsExportReports(250));
    EXPECT_EQ(stored(4), stored(2));
}

// A profile config.ini holds in a state the window refuses to import (no left click) is never sent.
TEST_F(DriverBusTest, AStoredProfileWithoutALeftClickIsNotAppliedButCanBeMended) {
    ASSERT_EQ(ctl({"profile", "set", "3", "K1=0", "K2=left-click"}).status, ctl::kExitDone);
    // Hand-edited afterwards: no button keeps the left click.
    ini.writeString(u"Config3", u"K2", u"2", dir / "config.ini");
    const std::string before = files();
    const std::size_t sent = reports().size();
    const CtlOutput refused = ctl({"profile", "apply", "3"});
    EXPECT_EQ(refused.status, ctl::kExitFailed);
    EXPECT_EQ(refused.err, "zeb-gmouse-ctl: profile 3: the stored profile is not sent to the mouse: no button has "
                           "the left click\n");
    platform::VirtualMouse second;
    const CtlOutput refusedOnFiles = ctlOnFiles({"profile", "apply", "3"}, &second);
    EXPECT_EQ(refusedOnFiles.err, refused.err);
    EXPECT_EQ(reports().size(), sent);
    EXPECT_TRUE(second.featureReports().empty());
    EXPECT_EQ(files(), before);
    EXPECT_EQ(state.currentProfile.load(), 1) << "the window stays on its profile";

    // A change that does not mend it is still taken; the one that gives a button the left click makes it
    // one to apply.
    ASSERT_EQ(ctl({"profile", "set", "3", "FIRE_TIME=16"}).status, ctl::kExitDone);
    ASSERT_EQ(ctl({"profile", "set", "3", "K5=left-click"}).status, ctl::kExitDone);
    const CtlOutput applied = ctl({"profile", "apply", "3"});
    ASSERT_EQ(applied.status, ctl::kExitDone) << applied.err;
    EXPECT_EQ(reports().back(), test::commandReport(0x12, 2, 0));
    EXPECT_EQ(mouse.firmware().buttonCode[DeviceButtonId[5]], 1);
}

// A script whose apply cannot be saved reads one line, the same whether it went through the driver or
// wrote the files itself: not the window's message box text.
TEST_F(DriverBusTest, AFailedApplyReadsTheSameThroughTheDriverAndOnTheFiles) {
    const auto config = dir / "config.ini";
    std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const std::string before = files();
    const CtlOutput throughDriver = ctl({"profile", "apply", "2"});
    EXPECT_EQ(throughDriver.status, ctl::kExitFailed);
    EXPECT_EQ(throughDriver.err, "zeb-gmouse-ctl: profile 2: cannot write " + config.string() +
                                     ": the file or its folder is read-only for this user\n");
    platform::VirtualMouse second;
    const CtlOutput onFiles = ctlOnFiles({"profile", "apply", "2"}, &second);
    EXPECT_EQ(onFiles.status, ctl::kExitFailed);
    EXPECT_EQ(onFiles.err, throughDriver.err);
    EXPECT_EQ(files(), before);
}

struct BadCall {
    std::vector<std::string> arguments;
    const char* message;
};

class DriverBusBadArgumentTest : public DriverBusTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(DriverBusBadArgumentTest, RefusedWithTheReasonAndNothingChanges) {
    writeBytes(dir / "not-a-profile.ini", "[Other]\r\nK1=1\r\n");
    writeBytes(dir / "short.dat", "[Macros]\r\nmacroNum=1\r\n0=065000\r\n");
    // Sound files under names that are not UTF-8.
    ASSERT_TRUE(ProfileStore(ini).save(dir / "bad\xff.ini", kExchangeProfileSection, stored(4)).ok());
    fs::copy_file(dir / "Macro_EN.dat", dir / "m\xfe.dat");
    const std::string before = files() + readBytes(dir / "bad\xff.ini") + readBytes(dir / "m\xfe.dat");
    const std::vector<std::string> names = folder();
    const ProfileValues shown = state.settings.values();
    const std::size_t sent = reports().size();
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& a : arguments)
        if (a.starts_with("@/"))
            a = (dir / a.substr(2)).string();
    const CtlOutput r = ctl(arguments);
    EXPECT_EQ(r.status, ctl::kExitFailed);
    EXPECT_EQ(r.err.rfind("zeb-gmouse-ctl: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(files() + readBytes(dir / "bad\xff.ini") + readBytes(dir / "m\xfe.dat"), before);
    EXPECT_EQ(folder(), names) << "no file was made under another name";
    EXPECT_EQ(state.settings.values(), shown);
    EXPECT_EQ(reports().size(), sent);
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(changes.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverBusBadArgumentTest,
    ::testing::Values(
        BadCall{{"profile", "set", "1", "K2=sing"},
                "zeb-gmouse-ctl: profile 1: K2: unknown button function \"sing\"\n"},
        BadCall{{"profile", "set", "2", "DPI_SET1=7"},
                "zeb-gmouse-ctl: profile 2: DPI_SET1=7 is out of range (0 to 4)\n"},
        BadCall{{"profile", "set", "1", "K1=copy"}, "zeb-gmouse-ctl: profile 1: no button has the left click\n"},
        BadCall{{"profile", "set", "1", "K2=macro9"}, "zeb-gmouse-ctl: profile 1: K2: there is no macro9 (5 macros)"},
        BadCall{{"profile", "import", "@/missing.ini", "1"}, "missing.ini: the file cannot be read\n"},
        BadCall{{"profile", "import", "@/not-a-profile.ini", "1"}, "not-a-profile.ini: it is not a profile export"},
        BadCall{{"profile", "export", "2", "@/no-folder/p.ini"}, "zeb-gmouse-ctl: profile 2: cannot write "},
        BadCall{{"macro", "import", "@/missing.dat"}, "missing.dat: the file cannot be read\n"},
        BadCall{{"macro", "import", "@/short.dat"}, "short.dat: macro 1 is damaged ("},
        BadCall{{"macro", "export", "@/no-folder/m.dat"}, "zeb-gmouse-ctl: macro export: cannot write "},
        // A D-Bus string is UTF-8: these names cannot reach the driver unchanged, so they are not sent.
        BadCall{{"profile", "export", "1", "@/x-\xff.ini"}, "x-\xff.ini: the name is not UTF-8 text"},
        BadCall{{"profile", "import", "@/bad\xff.ini", "3"}, "bad\xff.ini: the name is not UTF-8 text"},
        BadCall{{"macro", "export", "@/n\xfe.dat"}, "n\xfe.dat: the name is not UTF-8 text"},
        BadCall{{"macro", "import", "@/m\xfe.dat"}, "m\xfe.dat: the name is not UTF-8 text"},
        BadCall{{"app", "remove", "game.exe"},
                "zeb-gmouse-ctl: app remove: there is no rule for the application "
                "game.exe\n"},
        BadCall{{"app", "add", "game\xff.exe", "3"},
                "zeb-gmouse-ctl: app add: an application name must be valid UTF-8\n"}));

TEST_F(DriverBusTest, CallsThatNoCommandLineMakesAreRefusedToo) {
    const QDBusMessage nine = callDirectly("ApplyProfile", {9});
    EXPECT_EQ(nine.errorName().toStdString(), kDriverBusInvalidArgs);
    EXPECT_EQ(nine.errorMessage(), QStringLiteral("profile number must be 1..5, not 9"));
    const QDBusMessage relative = callDirectly("ExportMacros", {QStringLiteral("m.dat")});
    EXPECT_EQ(relative.errorMessage(), QStringLiteral("the file name must be absolute: m.dat"));
    const QDBusMessage list =
        callDirectly("SetProfileValues", {2, QVariantMap{{QStringLiteral("K2"), QVariantList{}}}});
    EXPECT_EQ(list.errorMessage(), QStringLiteral("K2: a number or a text is expected"));
    // A number is taken as the code it is.
    EXPECT_EQ(callDirectly("SetProfileValues", {2, QVariantMap{{QStringLiteral("K2"), 32}}}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(2).buttonFunction[2], 32);
    EXPECT_FALSE(fs::exists(dir / "m.dat"));

    // Application rules: the Driver's refusals, as invalid arguments; no rules file is made.
    const struct {
        const char* method;
        QVariantList arguments;
        const char* message;
    } rules[] = {
        {"AddApplicationRule", {QStringLiteral("game.exe"), 9}, "profile number must be 1..5, not 9"},
        {"AddApplicationRule", {QString(), 3}, "an application name must not be empty"},
        {"AddApplicationRule", {QStringLiteral("'game.exe'"), 3}, "an application name must not be wrapped in quotes"},
        {"RemoveApplicationRule", {QStringLiteral("game.exe")}, "there is no rule for the application game.exe"},
    };
    for (const auto& call : rules) {
        const QDBusMessage reply = callDirectly(call.method, call.arguments);
        EXPECT_EQ(reply.errorName().toStdString(), kDriverBusInvalidArgs) << call.message;
        EXPECT_EQ(reply.errorMessage().toStdString(), call.message);
    }
    EXPECT_FALSE(fs::exists(driver->applicationRulesPath()));
    EXPECT_EQ(rulesChanges.seen, 0);
}

struct OversizedCall {
    const char* name;
    const char* method;
    QVariantList arguments;
    const char* message; // the start of the error text
};

class DriverBusOversizedTest : public DriverBusTest, public ::testing::WithParamInterface<OversizedCall> {};

TEST_P(DriverBusOversizedTest, RefusedAtOnceWithAShortErrorAndNothingChanges) {
    const std::string before = files();
    const std::vector<std::string> names = folder();
    const std::size_t sent = reports().size();
    const QDBusMessage reply = callDirectly(GetParam().method, GetParam().arguments);
    EXPECT_EQ(reply.errorName().toStdString(), kDriverBusInvalidArgs);
    EXPECT_TRUE(reply.errorMessage().startsWith(QString::fromUtf8(GetParam().message)))
        << reply.errorMessage().left(500).toStdString();
    EXPECT_LE(reply.errorMessage().size(), 400) << "an error never echoes a whole argument";
    EXPECT_EQ(files(), before);
    EXPECT_EQ(folder(), names);
    EXPECT_EQ(reports().size(), sent);
}

QVariantMap manyValues(int count) {
    QVariantMap map;
    for (int i = 0; i < count; ++i)
        map.insert(QStringLiteral("K%1").arg(i), 1);
    return map;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverBusOversizedTest,
    ::testing::Values(
        OversizedCall{"NameLongerThanAnyPath",
                      "ExportProfile",
                      {1, QStringLiteral("/tmp/") + QString(5000, QLatin1Char('a'))},
                      "the file name is longer than a path can be (5005 characters)"},
        OversizedCall{"NameLongerThanAnyPathInBytes",
                      "ImportMacros",
                      {QStringLiteral("/tmp/") + QString(1500, QChar(0x9F20))}, // 3 bytes each in UTF-8
                      "the file name is longer than a path can be"},
        OversizedCall{"LongRelativeNameIsQuotedInPart",
                      "ExportMacros",
                      {QString(3000, QLatin1Char('r'))},
                      "the file name must be absolute: rrrr"},
        OversizedCall{
            "MoreValuesThanAProfileHas", "SetProfileValues", {2, manyValues(23)}, "a profile has 22 values, not 23"},
        OversizedCall{"AHugeValue",
                      "SetProfileValues",
                      {2, QVariantMap{{QStringLiteral("K2"), QString(100000, QLatin1Char('x'))}}},
                      "K2: no profile key or value is that long"},
        OversizedCall{"AHugeKey", "SetProfileValues", {2, QVariantMap{{QString(100000, QLatin1Char('K')), 1}}}, "KKKK"},
        OversizedCall{"AHugeApplicationName",
                      "AddApplicationRule",
                      {QString(100000, QLatin1Char('a')), 3},
                      "an application name must be at most 255 bytes long: aaaa"},
        OversizedCall{"AnApplicationNameLongerInBytesThanItLooks",
                      "RemoveApplicationRule",
                      {QString(100, QChar(0x9F20))}, // 300 bytes in UTF-8
                      "an application name must be at most 255 bytes long"},
        OversizedCall{"AnUnknownFunctionNameIsQuotedInPart",
                      "SetProfileValues",
                      {2, QVariantMap{{QStringLiteral("K2"), QString(60, QLatin1Char('y'))}}},
                      "K2: unknown button function"}),
    [](const ::testing::TestParamInfo<OversizedCall>& info) { return std::string(info.param.name); });

TEST_F(DriverBusTest, ABytesValueIsTheNumberItHolds) {
    // `y 55` from a script is the number 55, not the character '7'.
    const QDBusMessage reply =
        callDirectly("SetProfileValues", {2, QVariantMap{{QStringLiteral("FIRE_TIME"), QVariant::fromValue(uchar(55))},
                                                         {QStringLiteral("K2"), QVariant::fromValue(uchar(32))}}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(stored(2).fireTime, 55);
    EXPECT_EQ(stored(2).buttonFunction[2], 32);
}

TEST_F(DriverBusTest, OneHugeMessageDoesNotWedgeTheService) {
    // Over the 63 MiB a connection keeps unfreed by default, under the 128 MiB a D-Bus message may have.
    const QString huge = QStringLiteral("/") + QString(70 * 1024 * 1024, QLatin1Char('n'));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                       QString::fromLatin1(kDriverBusInterface), QStringLiteral("ExportMacros"));
    call << huge;
    // A second call arrives while the huge one waits for the window thread (busy here until both are sent),
    // so the connection reads again while the huge message is still alive.
    QDBusPendingCall first = script.asyncCall(call, 30000);
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kDriverBusInterface) << QStringLiteral("Language");
    QDBusPendingCall second = script.asyncCall(get, 30000);
    // The window thread answers both; waiting here must run its event loop.
    ASSERT_TRUE(test::processEventsUntil([&] { return first.isFinished() && second.isFinished(); }, 30000));
    const QDBusMessage refused = first.reply();
    EXPECT_EQ(refused.errorName().toStdString(), kDriverBusInvalidArgs)
        << refused.errorMessage().left(200).toStdString();
    EXPECT_LE(refused.errorMessage().size(), 400);
    EXPECT_EQ(second.reply().type(), QDBusMessage::ReplyMessage) << second.reply().errorMessage().toStdString();

    // The service still answers, at once.
    const QDBusMessage profile = readProperty("CurrentProfile", 2000);
    ASSERT_EQ(profile.type(), QDBusMessage::ReplyMessage) << profile.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QDBusVariant>(profile.arguments().value(0)).variant().toInt(), 1);
    EXPECT_EQ(ctl({"profile", "apply", "2"}).status, ctl::kExitDone);
}

// QtDBus unpacks a call's arguments whole into the slot's types before the slot can check anything: a list
// or a map taken as such is a way to make the driver unpack millions of entries. Every argument a caller
// sends is a plain value, or a map read only as far as its bounds allow (BusValueMap).
TEST(DriverBusArguments, NoCallTakesAListOrAMapToUnpackWhole) {
    const QSet<QByteArray> plain = {"int",   "uint",   "bool",  "double",  "qlonglong",       "qulonglong",
                                    "short", "ushort", "uchar", "QString", "QDBusObjectPath", "zeb::gui::BusValueMap"};
    const QMetaObject& service = DriverBusService::staticMetaObject;
    for (int i = service.methodOffset(); i < service.methodCount(); ++i) {
        const QMetaMethod method = service.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public)
            continue;
        for (const QByteArray& type : method.parameterTypes())
            // A reference that is not const is an answer the driver sends, never read from the caller.
            if (!type.endsWith('&')) {
                EXPECT_TRUE(plain.contains(type))
                    << method.methodSignature().toStdString() << ": " << type.toStdString();
            }
    }
}

// This process's resident memory in KiB: now, and the most since resetResidentPeak().
struct Resident {
    long now = -1;
    long peak = -1;
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            r.now = std::stol(line.substr(6));
        else if (line.rfind("VmHWM:", 0) == 0)
            r.peak = std::stol(line.substr(6));
    }
    return r;
}

// Starts the peak over from the present size; false where the kernel does not offer it.
bool resetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// A SetProfileValues(1, a{sv}) call from a hostile client: `entries` entries, each a byte in `depth`
// variants.
struct FloodCall {
    const char* name;
    long entries;
    int depth;
    const char* message; // how the refusal's text starts
};

class DriverBusFloodTest : public DriverBusTest, public ::testing::WithParamInterface<FloodCall> {};

TEST_P(DriverBusFloodTest, IsRefusedUnpackedNoFurtherWhileTheServiceAnswers) {
    const FloodCall& flood = GetParam();
    const std::string before = files();
    const std::size_t sent = reports().size();
    const bool peakKnown = resetResidentPeak();
    const Resident start = resident();

    // The window thread's pulse: the longest time, in ms, between two turns of its event loop.
    qint64 longestStop = 0;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] { longestStop = std::max(longestStop, sinceTurn.restart()); });
    pulse.start(10);

    QProcess client;
    client.start(QStringLiteral(ZEB_BUS_FLOOD_CLIENT),
                 {bus.address(), QString::number(flood.entries), QString::number(flood.depth)});
    ASSERT_TRUE(client.waitForStarted(5000));
    // A panel applet reads a property all along; the window thread answers each read while the call is
    // sent, received and refused.
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kDriverBusInterface) << QStringLiteral("CurrentProfile");
    std::vector<qint64> answers; // ms each read took
    QElapsedTimer overall;
    overall.start();
    while (client.state() != QProcess::NotRunning && overall.elapsed() < 180000) {
        QElapsedTimer clock;
        clock.start();
        QDBusPendingCall read = script.asyncCall(get, 30000);
        ASSERT_TRUE(test::processEventsUntil([&] { return read.isFinished(); }, 30000));
        answers.push_back(clock.elapsed());
        ASSERT_EQ(read.reply().type(), QDBusMessage::ReplyMessage) << read.reply().errorMessage().toStdString();
        test::processEventsUntil([] { return false; }, 20);
    }
    ASSERT_EQ(client.state(), QProcess::NotRunning) << "no answer to the call in 3 minutes";
    pulse.stop();
    const Resident end = resident();

    const QStringList line = QString::fromUtf8(client.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
    ASSERT_EQ(line.size(), 4) << client.readAllStandardError().toStdString();
    const qint64 slowest = *std::max_element(answers.begin(), answers.end());
    std::vector<qint64> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    std::printf("[ figures  ] %s: %.1f MB sent, refused after %s ms; %zu reads of a property meanwhile, median "
                "%lld ms, slowest %lld ms; window thread stopped %lld ms at the most; resident %ld -> %ld KiB "
                "(peak %ld KiB%s)\n",
                flood.name, line[2].toDouble() / 1e6, qPrintable(line[1]), answers.size(),
                static_cast<long long>(sorted[sorted.size() / 2]), static_cast<long long>(slowest),
                static_cast<long long>(longestStop), start.now, end.now, end.peak,
                peakKnown ? "" : ", since the process started");

    EXPECT_EQ(line[0].toStdString(), kDriverBusInvalidArgs);
    EXPECT_TRUE(line[3].startsWith(QString::fromUtf8(flood.message))) << line[3].toStdString();
    // Unpacked whole, the nested call grew the driver by 530 MB and held the window thread 8-17 s.
    EXPECT_LT(end.now - start.now, 50 * 1024) << "KiB kept after the refusal";
    if (peakKnown) {
        EXPECT_LT(end.peak - start.now, 200 * 1024) << "KiB at the most: about the received bytes, no more";
    }
    // Unpacking the nested call held the window thread 8-17 s. A read sent while the call's bytes are on
    // their way to the driver waits for them on the same socket (the slowest read), but the window thread
    // itself never stops for the call.
    EXPECT_LT(longestStop, 2000) << "ms the window thread did not run";
    EXPECT_EQ(files(), before);
    EXPECT_EQ(reports().size(), sent);

    // The service goes on as before.
    const CtlOutput set = ctl({"profile", "set", "2", "FIRE_TIME=72"});
    EXPECT_EQ(set.status, ctl::kExitDone) << set.err;
    EXPECT_EQ(stored(2).fireTime, 72);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverBusFloodTest,
    ::testing::Values(
        // 600,000 entries, each a byte in 16 variants: 38 MB on the bus.
        FloodCall{"NestedEntries", 600000, 16, "a profile has 22 values; this call sends more than 32"},
        // The same entries, each a byte in one variant.
        FloodCall{"ShallowEntries", 600000, 1, "a profile has 22 values; this call sends more than 32"},
        // Few entries, each nested deeper than a value can be.
        FloodCall{"FewDeepEntries", 3, 48, "K0: a number or a text is expected"}),
    [](const ::testing::TestParamInfo<FloodCall>& info) { return std::string(info.param.name); });

TEST_F(DriverBusTest, AStoredProfileTheWindowWouldRefuseIsNotSent) {
    // Profile 3 of config.ini edited by hand: no button keeps the left click.
    ini.writeString(u"Config3", u"K1", u"2", dir / "config.ini");
    const std::string before = files();
    const std::size_t sent = reports().size();
    const CtlOutput r = ctl({"profile", "apply", "3"});
    EXPECT_EQ(r.status, ctl::kExitFailed);
    EXPECT_NE(r.err.find("the stored profile is not sent to the mouse: no button has the left click"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(reports().size(), sent);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(state.currentProfile.load(), 1) << "the window stays on the profile the mouse holds";
}

TEST_F(DriverBusWithWindowTest, PropertiesAnnounceTheirChangesWhoeverMadeThem) {
    const auto waitFor = [&](const char* property, std::size_t count) {
        return test::processEventsUntil([&] {
            return static_cast<std::size_t>(properties.valuesOf(QString::fromLatin1(property)).size()) >= count;
        });
    };
    // The mouse confirms the prompted button (button 6 of the sample profile 1): armed.
    mouse.press(6);
    mouse.release(6);
    ASSERT_TRUE(waitFor("Armed", 1));
    EXPECT_EQ(properties.valuesOf(QStringLiteral("Armed")), QVariantList{true});

    // A script applies profile 3: another profile, whose host-executed buttons wait for a new confirmation.
    ASSERT_EQ(ctl({"profile", "apply", "3"}).status, ctl::kExitDone);
    ASSERT_TRUE(waitFor("CurrentProfile", 1));
    ASSERT_TRUE(waitFor("Armed", 2));
    EXPECT_EQ(properties.valuesOf(QStringLiteral("CurrentProfile")), QVariantList{3});
    EXPECT_EQ(properties.valuesOf(QStringLiteral("Armed")), (QVariantList{true, false}));

    // The user clicks profile 2 in the window.
    click(mainCell(5));
    ASSERT_TRUE(waitFor("CurrentProfile", 2));
    EXPECT_EQ(properties.valuesOf(QStringLiteral("CurrentProfile")), (QVariantList{3, 2}));

    // A change of a stored profile changes no property: nothing is announced for it.
    const std::size_t announced = properties.seen.size();
    ASSERT_EQ(ctl({"profile", "set", "4", "FIRE_TIME=16"}).status, ctl::kExitDone);
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(properties.seen.size(), announced);

    // The mouse is pulled out.
    driver->onDeviceEvent({platform::DeviceChange::Removal, driver->deviceLink().devicePath()});
    ASSERT_TRUE(waitFor("Connected", 1));
    EXPECT_EQ(properties.valuesOf(QStringLiteral("Connected")), QVariantList{false});

    for (const QString& interface : properties.interfaces)
        EXPECT_EQ(interface.toStdString(), kDriverBusInterface);
    EXPECT_TRUE(properties.invalidatedSeen.isEmpty());
    // Each announcement names only what changed, with the value a reader gets.
    for (const QVariantMap& changed : properties.seen)
        EXPECT_FALSE(changed.contains(QStringLiteral("ConfigPath")));
}

TEST_F(DriverBusTest, MacroImportWaitsForTheRecordingToEnd) {
    MacroSubsystem& macros = driver->macros();
    ASSERT_EQ(ctl({"macro", "export", (dir / "saved.dat").string()}).status, ctl::kExitDone);
    // The user edits: one macro less, and records.
    macros.panel.refreshMacroList();
    macros.view.macroList.select(0);
    macros.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
    ASSERT_EQ(macros.macros.macroCount, 4);
    macros.panel.onAdvancedCell(advanced_cells::kRecordCell);
    ASSERT_TRUE(macros.recorderState.recording);
    const std::string before = files();

    const CtlOutput refused = ctl({"macro", "import", (dir / "saved.dat").string()});
    EXPECT_EQ(refused.status, ctl::kExitFailed);
    EXPECT_EQ(refused.err, "zeb-gmouse-ctl: macro import: a macro is being recorded: stop the recording first\n");
    EXPECT_EQ(macros.macros.macroCount, 4);
    EXPECT_TRUE(macros.recorderState.recording);
    EXPECT_EQ(files(), before);

    macros.panel.onAdvancedCell(advanced_cells::kRecordCell); // stop
    const CtlOutput imported = ctl({"macro", "import", (dir / "saved.dat").string()});
    ASSERT_EQ(imported.status, ctl::kExitDone) << imported.err;
    EXPECT_EQ(macros.macros.macroCount, 5);
    EXPECT_NE(ctl({"macro", "list"}).out.find("macro5  Switch Window"), std::string::npos);
    EXPECT_EQ(readBytes(dir / "Macro_EN.dat"), readBytes(dir / "saved.dat")) << "saved at once";
}

TEST_F(DriverBusWithWindowTest, ShowWindowBringsItBackAndQuitRunsTheCloseRoutine) {
    // Without a notification area, hiding minimises.
    dialog->hideToTray();
    ASSERT_TRUE(!dialog->isVisible() || dialog->isMinimized());
    EXPECT_EQ(callDirectly("ShowWindow", {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isMinimized());

    EXPECT_EQ(callDirectly("Quit", {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(test::processEventsUntil([&] { return driver->ended(); }));
    EXPECT_EQ(reports().back(), test::commandReport(0x20, 0, 0)) << "the mouse is told the host has gone";
    EXPECT_EQ(pointer.pointerSpeed(), 10);
    // Once ending, the driver takes no more changes.
    const QDBusMessage late = callDirectly("ApplyProfile", {2});
    EXPECT_EQ(late.errorMessage(), QStringLiteral("the driver is ending"));
}

// The service needs no window: the driver answers, and asks whatever view shows it to show the change,
// to come back and to end.
TEST_F(DriverBusTest, TheDriverAnswersWithoutAWindowAndTellsItsView) {
    EXPECT_EQ(callDirectly("ApplyProfile", {2}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_EQ(view.changesShown, 1);
    EXPECT_EQ(callDirectly("ShowWindow", {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(view.bringBacks, 1);
    EXPECT_EQ(callDirectly("Quit", {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(test::processEventsUntil([&] { return driver->ended(); }));
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(reports().back(), test::commandReport(0x20, 0, 0));
}

// --- Application rules ---

// The user adds a rule from the shell while the driver runs: it is in the file at once, and the next time
// that application has the focus the mouse gets the rule's profile; switched off from the shell, the mouse
// gets the user's own profile back and the rule stays.
TEST_F(DriverBusTest, ARuleAddedFromTheShellSwitchesTheMouseWhenItsApplicationHasTheFocus) {
    const CtlOutput added = ctl({"app", "add", "Foo.exe", "3"});
    ASSERT_EQ(added.status, ctl::kExitDone) << added.err;
    EXPECT_EQ(added.out + added.err, "");
    EXPECT_EQ(AppRulesFile(ini, driver->applicationRulesPath()).read().rules, (AppRules{true, {{"Foo.exe", 3}}}));
    EXPECT_TRUE(test::processEventsUntil([&] { return rulesChanges.seen == 1; }));

    // A Windows game under Wine takes the focus (no process names here: its window's instance names it).
    driver->onWindowFocused({0, "foo.exe", "Wine"});
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_EQ(mouse.firmware().fireTime, 100 / 8) << "profile 3 of the sample reached the mouse";
    EXPECT_EQ(ProfileStore(ini).currentProfile(dir / "config.ini"), 1) << "the user's own choice stays";
    EXPECT_EQ(view.followed, (std::vector<std::pair<std::int32_t, std::string>>{{3, "Foo.exe"}}));
    EXPECT_TRUE(test::processEventsUntil([&] { return !changes.seen.empty(); }));
    EXPECT_EQ(changes.seen, std::vector<int>{3});
    EXPECT_NE(ctl({"status"}).out.find("profile: 3\n"), std::string::npos);

    changes.seen.clear();
    ASSERT_EQ(ctl({"app", "off"}).status, ctl::kExitDone);
    EXPECT_EQ(state.currentProfile.load(), 1);
    EXPECT_EQ(mouse.firmware().fireTime, stored(1).fireTime / 8);
    EXPECT_TRUE(test::processEventsUntil([&] { return !changes.seen.empty() && rulesChanges.seen == 2; }));
    EXPECT_EQ(changes.seen, std::vector<int>{1});
    const CtlOutput list = ctl({"app", "list"});
    EXPECT_EQ(list.out, "application rules: off (kept, not used)\nprofile 3  Foo.exe\n");

    // Off, the application's focus changes nothing.
    const std::size_t sent = reports().size();
    driver->onWindowFocused({0, "other", "Other"});
    driver->onWindowFocused({0, "foo.exe", "Wine"});
    EXPECT_EQ(reports().size(), sent);
}

// Another process holds config.ini's write lock (a stopped zeb-gmouse-ctl, a member of a shared folder's
// group): a switch into a ruled application and back, and Apply of an edit in the window, leave the bus
// answering. A script's Get, called again and again from a thread of its own the whole time, is answered
// well within the lock's wait every time. Once the lock is let go, config.ini holds the bytes the same steps
// give a free file, and nobody was told of a failure.
TEST_F(DriverBusWithWindowTest, GetAnswersThroughASwitchAndAnApplyWhileAnotherProcessHoldsTheFileLock) {
    const fs::path config = dir / "config.ini";
    ASSERT_EQ(ctl({"app", "add", "Foo.exe", "3"}).status, ctl::kExitDone);
    const std::string before = readBytes(config);
    test::ForeignLockHolder holder;
    ASSERT_TRUE(holder.hold(config));

    std::atomic<bool> stop{false};
    std::atomic<qint64> worst{0};
    std::atomic<int> answered{0};
    std::atomic<int> unanswered{0};
    std::thread script([&] {
        const QString name = QStringLiteral("polling script");
        {
            QDBusConnection own = QDBusConnection::connectToBus(bus.address(), name);
            QDBusMessage get = QDBusMessage::createMethodCall(
                QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QString::fromLatin1(kDriverBusInterface) << QStringLiteral("CurrentProfile");
            while (!stop) {
                QElapsedTimer timer;
                timer.start();
                const QDBusMessage reply = own.call(get, QDBus::Block, 20000);
                worst = std::max(worst.load(), timer.elapsed());
                ++(reply.type() == QDBusMessage::ReplyMessage ? answered : unanswered);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        QDBusConnection::disconnectFromBus(name);
    });
    const auto runFor = [](int ms) { test::processEventsUntil([] { return false; }, ms); };

    runFor(200);
    driver->onWindowFocused({0, "foo.exe", "Wine"});
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_EQ(mouse.firmware().fireTime, 100 / 8) << "profile 3 reached the mouse at once";
    runFor(300);
    driver->onWindowFocused({0, "other", "Other"});
    EXPECT_EQ(state.currentProfile.load(), 1);
    runFor(300);
    state.settings.fireTime = 72; // the slider's edit
    click(mainCell(main_cells::kApplySettingsCell));
    EXPECT_EQ(mouse.firmware().fireTime, 72 / 8);
    const ProfileValues applied = state.settings.values();
    runFor(300);
    stop = true;
    script.join();
    std::printf("  Get: %d answers, the slowest after %lld ms\n", answered.load(),
                static_cast<long long>(worst.load()));
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_LT(worst.load(), 1000) << "the driver's thread waited on the file's lock";
    EXPECT_EQ(readBytes(config), before) << "nothing written under another process's lock";
    EXPECT_EQ(driver->storedProfile(1), applied) << "the driver reads back what it was asked to save";

    // What a free file gets from the same steps: Config6 follows the mouse, Apply saves CurConfig, Config6
    // and profile 1.
    test::TempDir freeDir;
    const fs::path expected = freeDir / "config.ini";
    test::writeBytes(expected, before);
    ProfileStore reference(ini);
    ASSERT_TRUE(reference.save(expected, 6, stored(3)).ok());
    ASSERT_TRUE(reference.save(expected, 6, ProfileStore(ini).load(config, 1)).ok());
    ASSERT_TRUE(ini.writeString(u"Init", u"CurConfig", u"1", expected));
    ASSERT_TRUE(reference.save(expected, 6, applied).ok());
    ASSERT_TRUE(reference.save(expected, 1, applied).ok());

    holder.release();
    EXPECT_TRUE(test::processEventsUntil([&] { return readBytes(config) == readBytes(expected); }, 3000));
    runFor(100);
    EXPECT_TRUE(messages.messages().empty());
}

// Every app command reads the same through the driver as on the files, and the driver's memory, the file and
// the bus's signal follow each change.
TEST_F(DriverBusTest, AppCommandsPrintThroughTheDriverWhatTheyPrintOnTheFiles) {
    const std::vector<std::vector<std::string>> steps = {
        {"app", "add", "game.exe", "3"},
        {"app", "add", "My Blender", "2"},
        {"app", "add", "GAME.EXE", "5"},
        {"app", "off"},
        {"app", "on"},
        {"app", "remove", "my blender"},
    };
    int announced = 0;
    for (const std::vector<std::string>& step : steps) {
        SCOPED_TRACE(step[1]);
        const CtlOutput r = ctl(step);
        ASSERT_EQ(r.status, ctl::kExitDone) << r.err;
        EXPECT_TRUE(test::processEventsUntil([&] { return rulesChanges.seen == announced + 1; }));
        announced = rulesChanges.seen;
        EXPECT_EQ(driver->applicationRules(), AppRulesFile(ini, driver->applicationRulesPath()).read().rules);
        for (const std::vector<std::string>& read :
             {std::vector<std::string>{"app", "list"}, {"app", "list", "--json"}}) {
            const CtlOutput throughDriver = ctl(read);
            const CtlOutput onFiles = ctlOnFiles(read);
            EXPECT_EQ(throughDriver.status, ctl::kExitDone) << throughDriver.err;
            EXPECT_EQ(throughDriver.out, onFiles.out);
            EXPECT_EQ(throughDriver.err + onFiles.err, "");
        }
    }
    EXPECT_EQ(ctl({"app", "list"}).out, "application rules: on\nprofile 5  GAME.EXE\n");
    EXPECT_EQ(ctl({"app", "list", "--json"}).out,
              "{\"enabled\":true,\"rules\":[{\"name\":\"GAME.EXE\",\"profile\":5}]}\n");
}

// The driver started on a rules file it cannot use: the list says so through the driver as on the files,
// and every change is refused until the user fixes or removes the file.
class DriverBusDamagedRulesTest : public DriverBusTest {
protected:
    void prepareFolder() override { writeBytes(appRulesPathFor(dir.path()), kDamaged); }
    const std::string kDamaged = "[AppProfiles]\r\nVersion=7\r\nEnabled=1\r\nCount=0\r\n";
};

TEST_F(DriverBusDamagedRulesTest, TheListCarriesTheNoteAndChangesAreRefused) {
    const std::string problem = appRulesPathFor(dir.path()).string() +
                                ": is of another version of the rules file (Version=7); no application "
                                "rule is used";
    for (const std::vector<std::string>& read : {std::vector<std::string>{"app", "list"}, {"app", "list", "--json"}}) {
        const CtlOutput throughDriver = ctl(read);
        const CtlOutput onFiles = ctlOnFiles(read);
        EXPECT_EQ(throughDriver.status, ctl::kExitDone);
        EXPECT_EQ(throughDriver.out, onFiles.out);
        EXPECT_EQ(throughDriver.err, onFiles.err);
        EXPECT_NE((throughDriver.out + throughDriver.err).find(problem), std::string::npos)
            << throughDriver.out << throughDriver.err;
    }
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"app", "add", "game.exe", "3"}, {"app", "off"}}) {
        const CtlOutput r = ctl(change);
        EXPECT_EQ(r.status, ctl::kExitFailed);
        EXPECT_EQ(r.err, "zeb-gmouse-ctl: app " + change[1] + ": " + problem + ": fix or remove the file first\n");
    }
    const QDBusMessage refused = callDirectly("EnableApplicationRules", {false});
    EXPECT_EQ(refused.errorName().toStdString(), kDriverBusFailed);
    EXPECT_EQ(readBytes(appRulesPathFor(dir.path())), kDamaged);
    EXPECT_EQ(rulesChanges.seen, 0);
}

} // namespace
} // namespace zeb::gui

#include "driver_bus_service_test.moc"
