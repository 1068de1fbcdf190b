// The driver with the demo's companion window on the virtual mouse, as a user meets it: the profile
// reaches the mouse in order, the status line asks for the host-executed button, the companion's press of
// that button arms the link, and a later press performs the button's function on the desktop. Also the
// clicks of the main window through Qt's test input, and a second start bringing the window back.

#include "core/macros/macro_file.h"
#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"
#include "gui/demo/virtual_mouse_window.h"
#include "gui/desktop/single_instance.h"
#include "gui/ui/function_popup.h"
#include "gui/ui/warning_dialog.h"
#include "platform/api/virtual_keys.h"
#include "support/driver_fixture.h"
#include "support/macro_fixture.h"
#include "support/when_shown.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace zeb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

QPoint centreOf(const LayoutCell& cell) {
    return {cell.x + cell.width / 2, cell.y + cell.height / 2};
}

// A mouse event straight to `widget`, past the routing of the window system.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

using DriverEndToEndTest = DriverFixture;

TEST_F(DriverEndToEndTest, ProfileReachesTheMouseThePromptArmsAndAPressCopies) {
    // Button 6 of profile 1 copies (Ctrl+C), a function the mouse leaves to the driver.
    ini.writeString(u"Config1", u"K6", u"31", dir / "config.ini");
    ASSERT_TRUE(startWithMouse());
    gui::VirtualMouseWindow companion(mouse);

    const std::vector<Bytes> expected = {
        {7, 0x10, 1, 1, 0, 0, 0, 0}, {7, 0x10, 2, 2, 0, 0, 0, 0}, {7, 0x10, 3, 3, 0, 0, 0, 0},
        {7, 0x10, 5, 5, 0, 0, 0, 0}, {7, 0x10, 4, 4, 0, 0, 0, 0}, {7, 0x10, 6, 0x1f, 0, 0, 0, 0},
        {7, 0x10, 9, 9, 0, 0, 0, 0}, {7, 0x11, 0, 0, 0, 0, 0, 0}, {7, 0x09, 0, 0x90, 0, 0, 0, 0},
        {7, 0x12, 6, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(reports(), expected);

    EXPECT_FALSE(state.armed);
    EXPECT_EQ(state.promptButton, 6);
    EXPECT_EQ(statusText(state.language, state.armed, state.promptButton, true),
              u"Configuration done,click key [6] to start driver");

    auto* button6 = companion.findChild<QPushButton*>(QStringLiteral("button6"));
    ASSERT_NE(button6, nullptr);
    QTest::mouseClick(button6, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.armed.load(); }));
    EXPECT_TRUE(input.events().empty()); // the confirming press performs nothing

    QTest::mouseClick(button6, Qt::LeftButton);
    ASSERT_TRUE(input.waitForEvents(4, 2s));
    const std::vector<platform::SynthesizedEvent> copy = {
        platform::SynthesizedEvent::keyEvent({platform::vk::Control, 0, false}, true),
        platform::SynthesizedEvent::keyEvent({'C', 0x2E, false}, true), // C with its scan code
        platform::SynthesizedEvent::keyEvent({'C', 0x2E, false}, false),
        platform::SynthesizedEvent::keyEvent({platform::vk::Control, 0, false}, false),
    };
    const auto events = input.events();
    ASSERT_EQ(events.size(), copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i)
        EXPECT_TRUE(events[i].sameAs(copy[i])) << "event " << i << ": key " << int(events[i].stroke.virtualKey)
                                               << " scan " << events[i].stroke.scanCode << " down " << events[i].down;
}

TEST_F(DriverEndToEndTest, AnExitWhileAMacroPlaysEndsItAndNothingActsAfterTheMouseIsToldGoodbye) {
    // Button 6 plays a macro that holds A and B through a minute's pause.
    setLanguage(1);
    {
        MacroSet set;
        set.slots[0] = makeRecord(u"long", {{'A', Down, 10}, {'B', Down, 60000}, {'B', Up, 10}, {'A', Up, 0}});
        set.macroCount = 1;
        RecordingMessageSink quiet;
        MacroFiles files(ini, quiet, set);
        ASSERT_TRUE(files.writeMacroFile(dir / "Macro_EN.dat"));
    }
    ini.writeString(u"Config1", u"K6", u"41", dir / "config.ini");
    ASSERT_TRUE(startWithMouse());
    mouse.press(6); // the confirmation arms host actions
    mouse.release(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.armed.load(); }));
    mouse.press(6);
    mouse.release(6);
    ASSERT_TRUE(input.waitForEvents(2, 2s)); // A and B are down; the pause has begun

    driver->close();
    // The macro ended at once, and its keys are up (the Alt releases of the close routine follow).
    const auto events = input.events();
    ASSERT_GE(events.size(), 4u);
    const auto released = [&](std::uint8_t key) {
        const auto up = platform::SynthesizedEvent::keyEvent(macroKeyStroke(key), false);
        return events[2].sameAs(up) || events[3].sameAs(up);
    };
    EXPECT_TRUE(released('A'));
    EXPECT_TRUE(released('B'));
    for (std::size_t i = 4; i < events.size(); ++i)
        EXPECT_EQ(events[i].stroke.virtualKey, platform::vk::Menu) << "event " << i;
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back(), (Bytes{7, 0x20, 0, 0, 0, 0, 0, 0}));

    // Presses after the goodbye reach nothing: no macro, no report.
    const std::size_t eventsAtEnd = input.events().size();
    const std::size_t reportsAtEnd = reports().size();
    mouse.press(6);
    mouse.release(6);
    QTest::qWait(200);
    EXPECT_EQ(input.events().size(), eventsAtEnd);
    EXPECT_EQ(reports().size(), reportsAtEnd);
}

TEST_F(DriverEndToEndTest, ASecondStartBringsTheHiddenWindowBack) {
    ASSERT_TRUE(startWithMouse());
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path().string());
    gui::SingleInstance first(QStringLiteral("CZEB_GMouseApp"), folder);
    ASSERT_TRUE(first.acquire());
    QObject::connect(&first, &gui::SingleInstance::restoreRequested, dialog.get(),
                     &gui::CZEB_GMouseDlg::restoreFromOtherStart);
    dialog->hide();

    gui::SingleInstance second(QStringLiteral("CZEB_GMouseApp"), folder);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
}

TEST_F(DriverEndToEndTest, ClicksEditTheProfileInMemoryAndReleasesActOnTheCellUnderTheCursor) {
    ASSERT_TRUE(startWithMouse());
    mouse.clearFeatureReports();

    click(mainCell(main_cells::profileCell(2)));
    EXPECT_EQ(state.currentProfile, 2);
    EXPECT_EQ(ini.getString(u"Init", u"CurConfig", u"", 8, dir / "config.ini"), u"1"); // not saved yet

    // Pressed on apply, released on profile 1: the release chooses the profile, nothing is written.
    QTest::mouseMove(dialog.get(), centreOf(mainCell(main_cells::kApplySettingsCell)));
    QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, centreOf(mainCell(main_cells::kApplySettingsCell)));
    QTest::mouseMove(dialog.get(), centreOf(mainCell(main_cells::profileCell(1))));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, centreOf(mainCell(main_cells::profileCell(1))));
    EXPECT_EQ(state.currentProfile, 1);
    EXPECT_TRUE(reports().empty());

    // Level toggles: level 2 off and on again.
    const auto enabled = state.settings.dpiEnabled[2].load();
    click(mainCell(main_cells::levelToggleCell(2)));
    EXPECT_NE(state.settings.dpiEnabled[2].load(), enabled);
    click(mainCell(main_cells::levelToggleCell(2)));
    EXPECT_EQ(state.settings.dpiEnabled[2].load(), enabled);

    // Fire time stays within 0..300 at both ends of the plus and minus cells.
    click(mainCell(main_cells::kAdvancedTab));
    ASSERT_EQ(state.currentPage.load(), SkinPage::Advanced);
    for (const auto& [start, cell, result] : {std::tuple{300, 31, 300}, {0, 32, 0}, {150, 31, 151}}) {
        state.settings.fireTime = start;
        click(advancedCell(cell));
        EXPECT_EQ(state.settings.fireTime.load(), result) << start << " cell " << cell;
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(DriverEndToEndTest, TakingTheFirstFunctionFromItsLastButtonAsksFirst) {
    ASSERT_TRUE(startWithMouse());
    ASSERT_EQ(state.settings.buttonFunction[1].load(), 1);
    for (int i = 2; i <= 7; ++i)
        ASSERT_NE(state.settings.buttonFunction[i].load(), 1);

    // Give up: the warning's second button; nothing changes and no pop-up opens.
    bool warned = false;
    whenShown<gui::WarningDlg>([&](gui::WarningDlg* warning) {
        warned = true;
        const LayoutCell& giveUp = driver->layout().warningCells[1];
        QTest::mouseMove(warning, centreOf(giveUp));
        QTest::mousePress(warning, Qt::LeftButton, Qt::NoModifier, centreOf(giveUp));
        QTest::mouseRelease(warning, Qt::LeftButton, Qt::NoModifier, centreOf(giveUp));
    });
    click(mainCell(main_cells::functionCell(1)));
    EXPECT_TRUE(warned);
    EXPECT_FALSE(dialog->windowState().menuOpen);

    // Go on: the pop-up opens at the dialog's corner; row 2 gives button 1 code 2 and the guard gives the
    // first function to button 2.
    whenShown<gui::WarningDlg>([&](gui::WarningDlg* warning) {
        const LayoutCell& goOn = driver->layout().warningCells[0];
        QTest::mouseMove(warning, centreOf(goOn));
        QTest::mousePress(warning, Qt::LeftButton, Qt::NoModifier, centreOf(goOn));
        QTest::mouseRelease(warning, Qt::LeftButton, Qt::NoModifier, centreOf(goOn));
    });
    click(mainCell(main_cells::functionCell(1)));
    gui::CMenuDlg* popup = dialog->functionPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), QPoint(dialog->windowState().popupOrigin.x, dialog->windowState().popupOrigin.y));
    const LayoutRect row2 = popupRowRect(popup->rowGeometry(), 2);
    const QPoint onRow2((row2.left + row2.right) / 2, (row2.top + row2.bottom) / 2);
    sendMouse(popup, QEvent::MouseMove, onRow2, Qt::NoButton);
    sendMouse(popup, QEvent::MouseButtonPress, onRow2, Qt::LeftButton);
    sendMouse(popup, QEvent::MouseButtonRelease, onRow2, Qt::LeftButton);
    EXPECT_EQ(state.settings.buttonFunction[1].load(), 2);
    EXPECT_EQ(state.settings.buttonFunction[2].load(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->functionPopup() == nullptr; }));
}

TEST_F(DriverEndToEndTest, AnyPressOnTheMainPageClosesAnOpenPopUp) {
    ASSERT_TRUE(startWithMouse());
    click(mainCell(main_cells::functionCell(2))); // button 2 does not hold the first function: no warning
    QPointer<gui::CMenuDlg> popup = dialog->functionPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(dialog->windowState().menuOpen);
    EXPECT_EQ(dialog->windowState().editedCell, main_cells::functionCell(2));

    click(mainCell(main_cells::kWheelCell0)); // the wheel switch
    EXPECT_FALSE(dialog->windowState().menuOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }));
}

} // namespace
} // namespace zeb::test
