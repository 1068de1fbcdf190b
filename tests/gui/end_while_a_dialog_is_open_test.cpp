// The driver told to end (a logout's SIGTERM, or a script's D-Bus Quit) while a flow of the window waits in
// a message box, a file dialog or the left-button warning: the close routine runs, the open box or dialog
// ends with it, and whatever the interrupted flow would have done next does not happen. The mouse's last
// report is the host exit (07 20), config.ini, the macro files and the chosen file keep the bytes they had
// while the box was open, the pointer speed stays at the close routine's 10, and no further box opens.

#include "core/app/driver_bus.h"
#include "core/macros/macro_file.h"
#include "core/macros/macro_panel.h"
#include "core/ui/cell_ids.h"
#include "gui/dbus/driver_bus_service.h"
#include "gui/desktop/termination_signals.h"
#include "gui/program/qt_sinks.h"
#include "gui/ui/warning_dialog.h"
#include "support/device_fixture.h"
#include "support/driver_fixture.h"
#include "support/private_bus.h"
#include "support/when_shown.h"

#include <QDBusMessage>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using Report = std::vector<std::uint8_t>;

// The program's own message boxes (modal, each with its own event loop), recording what they said. A box
// still open after five seconds is ended here and counted, so a driver that leaves it open fails the test
// instead of hanging it.
class BoxMessages : public MessageSink {
public:
    void showMessage(std::u16string_view text) override {
        shown.emplace_back(text);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            ++leftOpen;
            gui::rejectOpenDialogs();
        });
        guard.start(5000);
        box.showMessage(text);
    }
    gui::QtMessageSink box;
    std::vector<std::u16string> shown;
    int leftOpen = 0;
};

enum class EndBy { Signal, Quit };
enum class Waits { InMessage, InFileDialog, InWarning };

class EndWhileADialogIsOpen;

struct Flow {
    const char* name;
    Waits waits;
    // Sets the fault up on the started driver: the file the flow stumbles on, the file a dialog picks.
    void (EndWhileADialogIsOpen::*prepare)();
    bool advancedPage; // `cell` is an advanced cell, clicked on the advanced page
    std::int32_t cell;
    std::u16string_view message; // a part of the message the flow waits in (InMessage)
};

void PrintTo(const Flow& flow, std::ostream* out) {
    *out << flow.name;
}
void PrintTo(EndBy endBy, std::ostream* out) {
    *out << (endBy == EndBy::Signal ? "SIGTERM" : "Quit");
}

class EndWhileADialogIsOpen : public DriverFixture, public ::testing::WithParamInterface<std::tuple<EndBy, Flow>> {
public:
    // The faults of the flows.
    void damagedDefaultMacros() {
        staleConfig();
        const fs::path defaults = defaultMacroPathFor(state.skinsDir, 1);
        fs::remove(defaults); // a link into the sample skin
        writeBytes(defaults, kDamagedMacroFile);
    }
    void readOnlyMacroFile() {
        staleConfig();
        readOnly("Macro_EN.dat", "[Macros]\r\nmacroNum=0\r\n");
    }
    void readOnlyConfig() {
        staleConfig();
        fs::permissions(dir / "config.ini", fs::perms::owner_read);
    }
    void notAnExport() {
        writeBytes(dir / "notes.ini", "[Notes]\r\nK1=1\r\n");
        chosenFile = dir / "notes.ini";
    }
    void readOnlyProfileExport() {
        readOnly("exported.ini", "[Config7]\r\nK1=1\r\n");
        chosenFile = dir / "exported.ini";
    }
    void damagedMacroImport() {
        writeBytes(dir / "damaged.dat", kDamagedMacroFile);
        chosenFile = dir / "damaged.dat";
    }
    void readOnlyMacroExport() {
        readOnly("exported.dat", "[Macros]\r\nmacroNum=0\r\n");
        chosenFile = dir / "exported.dat";
    }
    void noChineseMacroFile() { fs::remove(dir / "Macro_CN.dat"); }
    void newProfileExport() { chosenFile = dir / "new.ini"; }
    void newMacroExport() { chosenFile = dir / "new.dat"; }
    void nothing() {}

private:
    static constexpr const char* kDamagedMacroFile = "[Macros]\r\nmacroNum=1\r\n0=12\r\n";

    // Makes `file` in the program folder read-only (no write bit: never replaced, not even by root), after
    // making it differ from what the flow would save there (a save that changes nothing writes nothing).
    void readOnly(const char* file, const std::string& staleBytes) {
        writeBytes(dir / file, staleBytes);
        fs::permissions(dir / file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // What a full write would save differs from this file: a write after the close routine shows.
    void staleConfig() {
        for (std::u16string_view section : {u"Config1", u"Config6"})
            ini.writeString(section, u"FIRE_TIME", u"-1", dir / "config.ini");
        ini.writeString(u"Init", u"CurConfig", u"01", dir / "config.ini");
    }

protected:
    void SetUp() override {
        // The sample skin as links, so a flow can damage a file of its own copy.
        const fs::path sample = ZEB_SAMPLE_SKINS, skins = dir / "skins";
        fs::create_directory(skins);
        for (const auto& entry : fs::recursive_directory_iterator(sample)) {
            const fs::path copy = skins / fs::relative(entry.path(), sample);
            if (entry.is_directory())
                fs::create_directories(copy);
            else
                fs::create_symlink(entry.path(), copy);
        }
        state.skinsDir = skins;
        messageSink = &boxes;
        if (endBy() == EndBy::Quit && !bus.start())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(startWithMouse());
        boxes.box.setOwner(dialog.get());
        if (endBy() == EndBy::Quit) {
            service = std::make_unique<gui::DriverBusService>(*driver);
            ASSERT_EQ(service->publish(bus.connect(QStringLiteral("driver"))), std::nullopt);
            script = bus.connect(QStringLiteral("script"));
        }
    }
    void TearDown() override {
        service.reset();
        for (const char* file : {"config.ini", "Macro_EN.dat", "exported.ini", "exported.dat"}) {
            std::error_code ec;
            fs::permissions(dir / file, fs::perms::owner_write, fs::perm_options::add, ec);
        }
    }

    EndBy endBy() const { return std::get<0>(GetParam()); }
    const Flow& flow() const { return std::get<1>(GetParam()); }

    // What the driver has done so far: reports, pointer settings, messages and the files' bytes.
    struct Snapshot {
        std::size_t reports = 0, speeds = 0, lines = 0, messages = 0;
        std::map<std::string, std::optional<std::string>> files;
    };
    Snapshot snapshot() const {
        Snapshot s{mouse.featureReports().size(),
                   pointer.speedWrites().size(),
                   pointer.linesWrites().size(),
                   boxes.shown.size(),
                   {}};
        for (const char* name :
             {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "exported.ini", "exported.dat", "new.ini", "new.dat"})
            s.files[name] = fs::exists(dir / name) ? std::optional(readBytes(dir / name)) : std::nullopt;
        return s;
    }

    // The logout or the script, as the program wires them: the signal handler calls the close routine; the
    // service's Quit queues it.
    void askToEnd() {
        if (endBy() == EndBy::Signal) {
            std::raise(SIGTERM);
            return;
        }
        ASSERT_TRUE(script.send(
            QDBusMessage::createMethodCall(QString::fromLatin1(kDriverBusService), QString::fromLatin1(kDriverBusPath),
                                           QString::fromLatin1(kDriverBusInterface), QStringLiteral("Quit"))));
    }

    BoxMessages boxes;
    PrivateBus bus;
    std::unique_ptr<gui::DriverBusService> service;
    QDBusConnection script{QString()};
};

TEST_P(EndWhileADialogIsOpen, NothingRunsAfterTheCloseRoutine) {
    gui::TerminationSignals termination([this](int) { driver->close(); });
    ASSERT_TRUE(termination.installed());
    (this->*flow().prepare)();
    if (flow().advancedPage)
        click(mainCell(main_cells::kAdvancedTab));

    // The moment the flow waits: what was done until then is kept, and the driver is told to end.
    std::optional<Snapshot> before;
    bool endedInTime = true;
    const auto whileOpen = [&] {
        ASSERT_FALSE(before) << "a second wait after the end was asked for";
        before = snapshot();
        askToEnd();
    };
    // A box that never shows leaves whenShown's timer looking for it a while: it must not act on a later test.
    const auto live = std::make_shared<bool>(true);
    const struct Expire {
        std::shared_ptr<bool> live;
        ~Expire() { *live = false; }
    } expire{live};
    switch (flow().waits) {
    case Waits::InMessage:
        whenShown<QMessageBox>([live, &whileOpen](QMessageBox*) {
            if (*live)
                whileOpen();
        });
        break;
    case Waits::InWarning:
        whenShown<gui::WarningDlg>([live, &whileOpen](gui::WarningDlg*) {
            if (*live)
                whileOpen();
        });
        break;
    case Waits::InFileDialog:
        // A file dialog answers only after the user chose; the driver ends meanwhile, then the answer comes.
        whileChoosingFile = [&] {
            whileOpen();
            endedInTime = QTest::qWaitFor([&] { return driver->ended(); }, 5000);
        };
        break;
    }

    click(flow().advancedPage ? advancedCell(flow().cell) : mainCell(flow().cell));

    ASSERT_TRUE(before) << "the flow did not wait where expected";
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(boxes.leftOpen, 0) << "a box stayed open after the close routine";
    ASSERT_TRUE(driver->ended());
    if (flow().waits == Waits::InMessage) {
        ASSERT_EQ(boxes.shown.size(), before->messages);
        EXPECT_NE(boxes.shown.back().find(flow().message), std::u16string::npos);
    }
    const Snapshot after = snapshot();

    const std::vector<Report> all = reports();
    EXPECT_EQ(std::vector<Report>(all.begin() + static_cast<std::ptrdiff_t>(before->reports), all.end()),
              std::vector<Report>{commandReport(0x20, 0, 0)})
        << "after the host exit the mouse hears nothing";
    const std::vector<int> speeds = pointer.speedWrites();
    EXPECT_EQ(std::vector<int>(speeds.begin() + static_cast<std::ptrdiff_t>(before->speeds), speeds.end()),
              std::vector<int>{10});
    EXPECT_EQ(pointer.pointerSpeed(), 10);
    EXPECT_EQ(after.lines, before->lines) << "the wheel lines are left alone too";
    EXPECT_EQ(after.messages, before->messages) << "no box after the close routine";
    for (const auto& [name, bytes] : before->files)
        EXPECT_EQ(after.files.at(name), bytes) << name;
    EXPECT_EQ(dialog->functionPopup(), nullptr);
    EXPECT_FALSE(dialog->windowState().menuOpen);
}

using T = EndWhileADialogIsOpen;
const Flow kFlows[] = {
    {"FactoryResetWithDamagedDefaultMacros", Waits::InMessage, &T::damagedDefaultMacros, false,
     main_cells::kFactoryResetCell, u"defMacro.dat"},
    {"FactoryResetIntoAReadOnlyMacroFile", Waits::InMessage, &T::readOnlyMacroFile, false,
     main_cells::kFactoryResetCell, u"Macro_EN.dat"},
    {"FactoryResetIntoAReadOnlyConfig", Waits::InMessage, &T::readOnlyConfig, false, main_cells::kFactoryResetCell,
     u"config.ini"},
    {"ApplyIntoAReadOnlyConfig", Waits::InMessage, &T::readOnlyConfig, false, main_cells::kApplySettingsCell,
     u"config.ini"},
    {"ProfileImportOfAFileThatIsNoExport", Waits::InMessage, &T::notAnExport, false, main_cells::kImportProfileCell,
     u"notes.ini"},
    {"ProfileExportIntoAReadOnlyFile", Waits::InMessage, &T::readOnlyProfileExport, false,
     main_cells::kExportProfileCell, u"exported.ini"},
    {"MacroImportOfADamagedFile", Waits::InMessage, &T::damagedMacroImport, true, advanced_cells::kImportCell,
     u"damaged.dat"},
    {"MacroExportIntoAReadOnlyFile", Waits::InMessage, &T::readOnlyMacroExport, true, advanced_cells::kExportCell,
     u"exported.dat"},
    {"MacroApplyIntoAReadOnlyMacroFile", Waits::InMessage, &T::readOnlyMacroFile, true, advanced_cells::kApplyCell,
     u"Macro_EN.dat"},
    {"LanguageSwitchWithoutTheOtherMacroFile", Waits::InMessage, &T::noChineseMacroFile, false,
     main_cells::kChineseCell, kMacroFileMissingText},
    {"ProfileExportChosenAsTheDriverEnds",
     Waits::InFileDialog,
     &T::newProfileExport,
     false,
     main_cells::kExportProfileCell,
     {}},
    {"MacroExportChosenAsTheDriverEnds",
     Waits::InFileDialog,
     &T::newMacroExport,
     true,
     advanced_cells::kExportCell,
     {}},
    {"LeftButtonWarning", Waits::InWarning, &T::nothing, false, main_cells::functionCell(1), {}},
};

INSTANTIATE_TEST_SUITE_P(Flows, EndWhileADialogIsOpen,
                         ::testing::Combine(::testing::Values(EndBy::Signal, EndBy::Quit), ::testing::ValuesIn(kFlows)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == EndBy::Signal ? "Sigterm_" : "Quit_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace zeb::test
