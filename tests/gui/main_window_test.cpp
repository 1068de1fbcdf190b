// The driver's main window end to end on the virtual mouse: start-up, the missing mouse, the close
// routine, device and power events, the keys the window swallows, the system menu, clicks through to the
// settings and the header commands, the language switch.

#include "core/macros/macro_file.h"
#include "core/text/decimal.h"
#include "core/ui/cell_ids.h"
#include "core/ui/hit_test.h"
#include "gui/program/zeb_gmouse_app.h"
#include "gui/ui/about_dialog.h"
#include "gui/ui/warning_dialog.h"
#include "platform/api/virtual_keys.h"
#include "support/driver_fixture.h"
#include "support/menu_user.h"
#include "support/when_shown.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace zeb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

platform::SynthesizedEvent keyUpOf(std::uint8_t virtualKey) {
    return platform::SynthesizedEvent::keyEvent({virtualKey, 0, false}, false);
}

Bytes hostExitReport() {
    return {0x07, 0x20, 0, 0, 0, 0, 0, 0};
}

QPoint centreOf(const LayoutCell& cell) {
    return {cell.x + cell.width / 2, cell.y + cell.height / 2};
}

class MainWindowTest : public DriverFixture {
protected:
    void click(const LayoutCell& cell) {
        const QPoint at = centreOf(cell);
        QTest::mouseMove(dialog.get(), at);
        QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
    }
    const LayoutCell& mainCell(int i) const { return driver->layout().mainCells[static_cast<std::size_t>(i)]; }
    // A spot inside the window's outline where no cell of any page is.
    QPoint spotWithoutCell() const {
        for (int y = 0; y < dialog->height(); y += 4)
            for (int x = 0; x < dialog->width(); x += 4)
                if (dialog->mask().contains(QPoint(x, y)) &&
                    HitTest(driver->layout().mainCells, kMainHitLast, {x, y}) == kNoCell &&
                    HitTest(driver->layout().lightingCells, kLightingHitLast, {x, y}) == kNoCell &&
                    HitTest(driver->layout().advancedCells, kAdvancedHitLast, {x, y}) == kNoCell)
                    return {x, y};
        return {};
    }
    std::u16string configValue(std::u16string_view section, std::u16string_view key) {
        return ini.getString(section, key, u"", 64, dir / "config.ini");
    }
};

TEST_F(MainWindowTest, StartUpFindsTheMouseWritesTheProfileAndShowsTheShapedWindow) {
    ASSERT_TRUE(startWithMouse());

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KT7 GAMING MOUSE"));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(state.connected);
    // The whole profile reached the mouse: the first report assigns button 1, the last sets the fire time.
    const auto sent = reports();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front()[1], 0x10);
    EXPECT_EQ(sent.back()[1], 0x12);
    // ...and was saved as the copy of what the mouse holds.
    EXPECT_FALSE(configValue(u"Config6", u"K1").empty());
    // The window has the mask's size and is cut to its outline (the sample mask cuts its corners).
    const QImage mask(QString::fromStdString((state.skinsDir / "main_mask.jpg").string()));
    EXPECT_EQ(dialog->size(), mask.size());
    EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog->mask().contains(QPoint(mask.width() / 2, mask.height() / 2)));
    // The prompt names the host-executed button of the sample profile until the mouse confirms.
    EXPECT_FALSE(state.armed);
    EXPECT_NE(state.promptButton, 0);
}

TEST_F(MainWindowTest, WithoutTheMouseTheUserIsToldOnceAndTheDriverEnds) {
    struct Case {
        Language language;
        std::u16string message;
        QString title;
    };
    for (const Case& c : {Case{1, u"Please plug-in【KT7】USB Mouse", QStringLiteral("KT7 GAMING MOUSE")},
                          Case{0, u"请插入【KT7】USB鼠标", QStringLiteral("KT7宏编程电竞鼠标")}}) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        input.clear();
        dialog.reset();
        const auto before = messages.messages().size();
        const auto speedWrites = pointer.speedWrites().size();
        const std::string config = readBytes(dir / "config.ini");

        EXPECT_FALSE(start(noMouse));

        const auto shown = messages.messages();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back(), c.message);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_TRUE(driver->ended());
        EXPECT_FALSE(dialog->isVisible());
        // The close routine ran: Alt released seven times, the pointer speed back to 10; and nothing after
        // it: no full write setting the profile's speed or saving the profile.
        const auto events = input.events();
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const auto& e) { return e.sameAs(keyUpOf(platform::vk::Menu)); }),
                  7);
        const auto speeds = pointer.speedWrites();
        EXPECT_EQ(std::vector<int>(speeds.begin() + static_cast<std::ptrdiff_t>(speedWrites), speeds.end()),
                  std::vector<int>{10});
        EXPECT_EQ(readBytes(dir / "config.ini"), config);
    }
}

TEST_F(MainWindowTest, AMouseThisUserMayNotOpenIsExplainedNotAskedFor) {
    platform::FakeHidBus denied;
    for (const auto& info : mouse.enumerate())
        denied.addDeniedInterface(info);

    EXPECT_FALSE(start(denied));

    const auto shown = messages.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(u"70-zeb-gmouse.rules"), std::u16string::npos);
    EXPECT_EQ(shown[0].find(u"plug-in"), std::u16string::npos);
    EXPECT_TRUE(driver->ended());
}

TEST_F(MainWindowTest, CloseRoutineReleasesAltTellsTheMouseAndRestoresThePointerSpeed) {
    ASSERT_TRUE(startWithMouse());
    bool ended = false;
    QObject::connect(dialog.get(), &gui::CZEB_GMouseDlg::ended, [&] { ended = true; });
    input.clear();

    dialog->close(); // what the window system's close does

    EXPECT_TRUE(ended);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(reports().back(), hostExitReport());
    EXPECT_TRUE(mouse.firmware().hostExited);
    EXPECT_EQ(pointer.speedWrites().back(), 10);
    const auto events = input.events();
    ASSERT_EQ(events.size(), 7u);
    for (const auto& e : events)
        EXPECT_TRUE(e.sameAs(keyUpOf(platform::vk::Menu)));
}

TEST_F(MainWindowTest, TrayMenuCommandsShowTheWindowAndEndTheDriver) {
    ASSERT_TRUE(startWithMouse());
    dialog->hide();
    dialog->runCommand(gui::kTrayShowCommand);
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
    dialog->runCommand(gui::kTrayShowCommandCn);
    EXPECT_TRUE(dialog->isVisible());

    dialog->runCommand(gui::kTrayExitCommandCn);
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(reports().back(), hostExitReport());
}

TEST_F(MainWindowTest, RemovalOfTheMouseEndsWithoutTellingItAndOtherDevicesAreIgnored) {
    ASSERT_TRUE(startWithMouse());
    const auto sent = reports().size();
    const auto speedWrites = pointer.speedWrites().size();
    const std::string path = driver->deviceLink().devicePath();
    ASSERT_FALSE(path.empty());

    driver->onDeviceEvent({platform::DeviceChange::Removal, "/dev/hidraw-other"});
    EXPECT_FALSE(driver->ended());
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    driver->onDeviceEvent({platform::DeviceChange::Removal, upper}); // compared without regard to case

    EXPECT_TRUE(driver->ended());
    EXPECT_FALSE(state.connected);
    EXPECT_EQ(reports().size(), sent);
    EXPECT_EQ(pointer.speedWrites().size(), speedWrites);
}

TEST_F(MainWindowTest, ArrivalRediscoversOnlyWhileNotConnected) {
    ASSERT_TRUE(startWithMouse());
    const std::string path = driver->deviceLink().devicePath();
    const auto readSide = driver->deviceLink().readSide().handle;
    driver->onDeviceEvent({platform::DeviceChange::Arrival, path});
    EXPECT_EQ(driver->deviceLink().readSide().handle, readSide); // connected: nothing happens

    state.connected = false;
    driver->onDeviceEvent({platform::DeviceChange::Arrival, path});
    EXPECT_TRUE(state.connected);
    EXPECT_NE(driver->deviceLink().readSide().handle, readSide);
}

TEST_F(MainWindowTest, PowerEventsSendTheWholeProfileAgain) {
    ASSERT_TRUE(startWithMouse());
    const auto first = reports();
    mouse.clearFeatureReports();
    driver->onPowerEvent();
    EXPECT_EQ(reports(), first);
}

// A control of the window that counts the keys it receives.
class KeyCounter : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST_F(MainWindowTest, EscapeEnterAndF10NeverReachTheWindowOrItsControls) {
    ASSERT_TRUE(startWithMouse());
    auto* control = new KeyCounter(dialog.get());
    control->show();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Y, Qt::Key_Enter, Qt::Key_F10, Qt::Key_A}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivered the way the event loop does, through the application's filters.
        QApplication::sendEvent(control, &press);
    }
    EXPECT_EQ(control->keys, (std::vector<int>{Qt::Key_Y, Qt::Key_A}));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MainWindowTest, SystemMenuOpensOnAltSpaceAndOnARightClickWhereNoCellIs) {
    ASSERT_TRUE(startWithMouse());
    QMenu& menu = dialog->systemMenu();
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Minimize"), QStringLiteral("Exit Driver"),
                                  QStringLiteral("Application profiles…"), QStringLiteral("Start with the desktop"),
                                  QStringLiteral("Notifications"), QStringLiteral("&About ZEB_GMouse...")}));

    QTest::mouseClick(dialog.get(), Qt::RightButton, Qt::NoModifier,
                      centreOf(mainCell(main_cells::kApplySettingsCell)));
    EXPECT_FALSE(menu.isVisible()); // a cell: no menu

    const QPoint empty = spotWithoutCell();
    ASSERT_FALSE(empty.isNull());
    QTest::mouseClick(dialog.get(), Qt::RightButton, Qt::NoModifier, empty);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    QTest::keyClick(dialog.get(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(MainWindowTest, DraggingASpotWithoutACellMovesTheWindow) {
    ASSERT_TRUE(startWithMouse());
    const QPoint grip = spotWithoutCell();
    ASSERT_FALSE(grip.isNull());
    const QPoint before = dialog->pos();

    // The offscreen platform cannot move windows itself, so the window follows the pointer on its own.
    QTest::mouseMove(dialog.get(), grip);
    QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(dialog.get(), grip + QPoint(30, 20));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 20));
    EXPECT_EQ(dialog->pos(), before + QPoint(30, 20));

    // The drag has ended: moves hover again and leave the window where it is.
    QTest::mouseMove(dialog.get(), centreOf(mainCell(main_cells::kApplySettingsCell)));
    EXPECT_EQ(dialog->pos(), before + QPoint(30, 20));
    EXPECT_EQ(dialog->windowState().hoverMain, main_cells::kApplySettingsCell);
}

TEST_F(MainWindowTest, SystemMenuCommandsMinimiseAndOpenTheAboutBox) {
    ASSERT_TRUE(startWithMouse());
    QString aboutTitle;
    whenShown<gui::CAboutDlg>([&](gui::CAboutDlg* box) {
        aboutTitle = box->windowTitle();
        box->accept();
    });
    dialog->runCommand(gui::kAboutCommand);
    EXPECT_EQ(aboutTitle, QStringLiteral("About ZEB_GMouse"));

    dialog->runCommand(0xF020); // Minimize
    EXPECT_TRUE(dialog->isMinimized());
}

// Off the screen (minimised, or hidden to the notification area) the prompt does not blink and the
// lighting preview does not move, so the idle driver does not wake; back on the screen they go on (the
// prompt until the mouse is armed).
TEST_F(MainWindowTest, AnimationsRunOnlyWhileTheWindowIsOnTheScreen) {
    ASSERT_TRUE(startWithMouse());
    ASSERT_FALSE(state.armed);
    const AnimationState& animation = driver->animation();
    EXPECT_TRUE(animation.promptBlinkRunning);
    struct Case {
        const char* name;
        std::function<void()> off, on;
    };
    const Case cases[] = {
        {"minimised", [&] { dialog->runCommand(0xF020); }, [&] { dialog->showNormal(); }},
        {"hidden to the notification area", [&] { dialog->hideToTray(); },
         [&] { dialog->runCommand(gui::kTrayShowCommand); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.off();
        EXPECT_FALSE(state.windowShown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !animation.promptBlinkRunning; }, 3000));
        c.on();
        EXPECT_TRUE(state.windowShown);
        EXPECT_TRUE(animation.promptBlinkRunning);
    }

    // The lighting page's preview.
    click(mainCell(main_cells::kColorTab));
    ASSERT_TRUE(animation.ledPreviewRunning);
    dialog->runCommand(0xF020);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !animation.ledPreviewRunning; }, 3000));
    dialog->showNormal();
    EXPECT_TRUE(animation.ledPreviewRunning);
    click(mainCell(main_cells::kMainTab));

    // Armed while off the screen: nothing blinks when the window comes back.
    dialog->runCommand(0xF020);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation.promptBlinkRunning; }, 3000));
    state.armed = true;
    dialog->showNormal();
    EXPECT_TRUE(state.windowShown);
    EXPECT_FALSE(animation.promptBlinkRunning);
}

// The window's own way out, for desktops where no notification area shows the tray menu: the system
// menu's Exit, in the language switched to, runs the whole close routine once.
TEST_F(MainWindowTest, SystemMenuExitInTheSwitchedLanguageRunsTheCloseRoutine) {
    ASSERT_TRUE(startWithMouse());
    dialog->SwitchLanguage(0);
    QAction* exit = nullptr;
    for (QAction* action : dialog->systemMenu().actions())
        if (action->data().toInt() == gui::kCloseCommand)
            exit = action;
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("关闭驱动"));
    bool ended = false;
    QObject::connect(dialog.get(), &gui::CZEB_GMouseDlg::ended, [&] { ended = true; });
    input.clear();
    mouse.clearFeatureReports();

    exit->trigger();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(reports(), (std::vector<Bytes>{hostExitReport()}));
    EXPECT_EQ(pointer.speedWrites().back(), 10);
    EXPECT_EQ(input.events().size(), 7u);

    // Ending again (a window-system close, a signal at logout) tells the mouse nothing more.
    dialog->runCommand(gui::kTrayExitCommand);
    dialog->close();
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(input.events().size(), 7u);
}

TEST_F(MainWindowTest, ClicksChangeTheSettingsInMemoryUntilApplied) {
    ASSERT_TRUE(startWithMouse());
    mouse.clearFeatureReports();
    const auto wheelBefore = state.settings.wheelStatus.load();

    click(mainCell(wheelBefore == 0 ? main_cells::kWheelCell1 : main_cells::kWheelCell0)); // the other wheel mode
    EXPECT_NE(state.settings.wheelStatus.load(), wheelBefore);
    EXPECT_TRUE(reports().empty());

    click(mainCell(main_cells::kApplySettingsCell));
    const auto sent = reports();
    ASSERT_FALSE(sent.empty());
    const auto wheel = std::find_if(sent.begin(), sent.end(), [](const Bytes& r) { return r[1] == 0x11; });
    ASSERT_NE(wheel, sent.end());
    EXPECT_EQ((*wheel)[2], state.settings.wheelStatus.load());
}

TEST_F(MainWindowTest, PageTabsSwitchPagesAndTheHoveredCellIsPaintedFromTheOverPicture) {
    ASSERT_TRUE(startWithMouse());
    click(mainCell(main_cells::kAdvancedTab));
    EXPECT_EQ(state.currentPage.load(), SkinPage::Advanced);
    click(mainCell(main_cells::kColorTab));
    EXPECT_EQ(state.currentPage.load(), SkinPage::Color);
    click(mainCell(main_cells::kMainTab));
    EXPECT_EQ(state.currentPage.load(), SkinPage::Main);

    // Hovering the apply cell shows it from main_over.jpg.
    const LayoutCell& apply = mainCell(main_cells::kApplySettingsCell);
    QTest::mouseMove(dialog.get(), centreOf(apply));
    EXPECT_EQ(dialog->windowState().hoverMain, main_cells::kApplySettingsCell);
    const QImage over(QString::fromStdString((state.skinsDir / "main_over.jpg").string()));
    const QImage normal(QString::fromStdString((state.skinsDir / "main_normal.jpg").string()));
    const QImage shown = dialog->renderPicture();
    const QPoint probe(apply.x + 1, apply.y + 1);
    ASSERT_NE(over.pixel(probe), normal.pixel(probe)); // the sample skin tells them apart there
    EXPECT_EQ(shown.pixel(probe), over.convertToFormat(shown.format()).pixel(probe));
}

TEST_F(MainWindowTest, HeaderCommandsUseTheFileDialogAndOpenOnlyWebAddresses) {
    ASSERT_TRUE(startWithMouse());

    // Export of the profile: a save dialog for *.ini in the program's folder.
    chosenFile = dir / "mine.ini";
    click(mainCell(main_cells::kExportProfileCell));
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(fileRequests[0].initialFolder, dir.path());
    EXPECT_EQ(ini.getString(u"Config7", u"K1", u"", 16, dir / "mine.ini"), configValue(u"Config1", u"K1"));

    // The web cell opens the configured address only when it is an http(s) URL.
    const struct {
        std::u16string_view value;
        bool opened;
    } cases[] = {{u"https://example.org/mouse", true}, {u"file:///etc/passwd", false}, {u"calc.exe", false}};
    for (const auto& c : cases) {
        openedAddresses.clear();
        ini.writeString(u"Init", u"WEB_URL", c.value, dir / "config.ini");
        click(mainCell(main_cells::kWebCell));
        EXPECT_EQ(openedAddresses.size(), c.opened ? 1u : 0u);
    }
}

TEST_F(MainWindowTest, LanguageSwitchWritesTheChoiceAndChangesTitleMenusAndLayout) {
    ASSERT_TRUE(startWithMouse());
    const QString englishTray = QString::fromStdU16String(dialog->trayMenu().records().back().text);

    click(mainCell(main_cells::kChineseCell));
    EXPECT_EQ(state.language.load(), 0);
    EXPECT_EQ(configValue(u"Init", u"VER_SEL"), u"0");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KT7宏编程电竞鼠标"));
    EXPECT_NE(QString::fromStdU16String(dialog->trayMenu().records().back().text), englishTray);

    click(mainCell(main_cells::kEnglishCell)); // and back
    EXPECT_EQ(state.language.load(), 1);
    EXPECT_EQ(configValue(u"Init", u"VER_SEL"), u"1");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KT7 GAMING MOUSE"));
    // Exactly the records of the English menus, nothing left of the Chinese ones.
    gui::CZebMenu context;
    gui::CZebMenu tray;
    gui::AttachMenus(context, tray, 1);
    EXPECT_EQ(dialog->contextMenu().records(), context.records());
    EXPECT_EQ(dialog->trayMenu().records(), tray.records());
    EXPECT_EQ(QString::fromStdU16String(dialog->trayMenu().records().back().text), englishTray);
}

TEST_F(MainWindowTest, AdvancedPageCarriesTheMacroControlsAndTheirContextMenu) {
    ASSERT_TRUE(startWithMouse());
    gui::MacroControls& controls = dialog->macroControls();
    EXPECT_FALSE(controls.exists());

    click(mainCell(main_cells::kAdvancedTab));
    ASSERT_TRUE(controls.exists());
    const LayoutRect events = driver->layout().controlRects.eventList;
    EXPECT_EQ(controls.eventList()->geometry().topLeft(), QPoint(events.left, events.top));
    // The sample macros are listed, the current one's events shown.
    EXPECT_GT(controls.macroList()->count(), 0);
    ASSERT_GT(controls.eventList()->count(), 0);

    // A right click on a row of the event list, as the user makes it, opens the context menu once.
    QListWidget& list = *controls.eventList();
    const QPoint row = list.visualItemRect(list.item(0)).center();
    MenuUser user(dialog->contextMenu(), std::nullopt);
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, row);
    EXPECT_TRUE(user.opened);

    click(mainCell(main_cells::kMainTab)); // back to the main page: the controls go
    EXPECT_FALSE(controls.exists());
}

TEST_F(MainWindowTest, ARecordingThatCannotTakeTheKeyboardStopsAndSaysSo) {
    ASSERT_TRUE(startWithMouse());
    click(mainCell(main_cells::kAdvancedTab));
    click(driver->layout().advancedCells[advanced_cells::kRecordCell]);
    ASSERT_TRUE(driver->macros().recorderState.recording);

    dialog->keyCaptureFailed();

    EXPECT_FALSE(driver->macros().recorderState.recording);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0], gui::keyboardBusyMessage(1));
}

TEST_F(MainWindowTest, MacroExportAndImportOfTheAdvancedPageUseTheFileDialog) {
    ASSERT_TRUE(startWithMouse());
    click(mainCell(main_cells::kAdvancedTab));
    const auto& cells = driver->layout().advancedCells;

    chosenFile = dir / "mine.dat";
    click(cells[1]); // export
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(fileRequests[0].filter, kMacroFileFilter);
    EXPECT_TRUE(fileRequests[0].confirmOverwrite);
    EXPECT_EQ(fileRequests[0].initialFolder, dir.path());
    EXPECT_EQ(ini.getString(u"Macros", u"macroNum", u"", 8, dir / "mine.dat"),
              formatDecimal(driver->macros().macros.macroCount));

    chosenFile.reset(); // a cancelled import changes nothing
    const auto count = driver->macros().macros.macroCount;
    click(cells[0]);
    ASSERT_EQ(fileRequests.size(), 2u);
    EXPECT_EQ(fileRequests[1].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(driver->macros().macros.macroCount, count);
}

TEST(CommandLineTest, OnlyTheVirtualMouseOptionsAreUnderstood) {
    const struct {
        QStringList arguments;
        bool virtualMouse;
        std::optional<std::filesystem::path> log;
        bool error;
    } cases[] = {
        {{"ZEB_GMouse"}, false, std::nullopt, false},
        {{"ZEB_GMouse", "--virtual-mouse"}, true, std::nullopt, false},
        {{"ZEB_GMouse", "--virtual-mouse-log", "/tmp/r.log"}, true, "/tmp/r.log", false},
        {{"ZEB_GMouse", "--virtual-mouse", "--virtual-mouse-log", "r.log"}, true, "r.log", false},
        {{"ZEB_GMouse", "--virtual-mouse-log"}, true, std::nullopt, true},
        {{"ZEB_GMouse", "--verbose"}, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const gui::CommandLine parsed = gui::parseCommandLine(c.arguments);
        EXPECT_EQ(!parsed.error.empty(), c.error);
        if (!c.error) {
            EXPECT_EQ(parsed.virtualMouse, c.virtualMouse);
            EXPECT_EQ(parsed.virtualMouseLog, c.log);
        }
    }
}

// --help and --version end the parsing where they stand: what follows is not looked at, what comes before
// still counts (a file name after --virtual-mouse-log is a file name).
TEST(CommandLineTest, HelpAndVersionEndTheParsing) {
    const struct {
        QStringList arguments;
        bool help;
        bool version;
        bool error;
    } cases[] = {
        {{"ZEB_GMouse", "--help"}, true, false, false},
        {{"ZEB_GMouse", "-h"}, true, false, false},
        {{"ZEB_GMouse", "--version"}, false, true, false},
        {{"ZEB_GMouse", "--virtual-mouse", "--version", "--bogus"}, false, true, false},
        {{"ZEB_GMouse", "--bogus", "--help"}, false, false, true},
        {{"ZEB_GMouse", "--virtual-mouse-log", "--help"}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const gui::CommandLine parsed = gui::parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.version, c.version);
        EXPECT_EQ(!parsed.error.empty(), c.error);
    }
}

// Every option the help lists is understood, and the usage line names each of them.
TEST(CommandLineTest, TheHelpListsTheOptionsTheProgramTakes) {
    const QString help = QString::fromUtf8(gui::commandLineHelp().data(), qsizetype(gui::commandLineHelp().size()));
    const QString usage = help.left(help.indexOf(QLatin1Char('\n')));
    ASSERT_TRUE(usage.startsWith(QStringLiteral("usage: ZEB_GMouse ")));
    QStringList listed;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("^  (?:-[a-z], )?(--[a-z-]+)( [A-Z]+)?"), QRegularExpression::MultilineOption)
            .globalMatch(help);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        listed << m.captured(1);
        SCOPED_TRACE(m.captured(0).toStdString());
        EXPECT_TRUE(usage.contains(QStringLiteral("[") + m.captured(1) + m.captured(2) + QStringLiteral("]")));
        QStringList arguments{QStringLiteral("ZEB_GMouse"), m.captured(1)};
        if (!m.captured(2).isEmpty())
            arguments << QStringLiteral("reports.log");
        EXPECT_EQ(gui::parseCommandLine(arguments).error, "");
    }
    EXPECT_EQ(listed, QStringList({"--hidden", "--virtual-mouse", "--virtual-mouse-log", "--help", "--version"}));
}

} // namespace
} // namespace zeb::test
