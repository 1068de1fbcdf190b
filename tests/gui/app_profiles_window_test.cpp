// The window's part of the profiles that follow the application: the "Application profiles…" dialog (its
// changes reach the rules file and the Driver, a refusal and a damaged file are shown, changes made under
// it show), its entries in the system menu and the tray menu in both languages, a switch held back while a
// dialog of the window is open, a recording runs or edits are unsaved, and the status line's note of a
// switch. The focus comes from a ManualFocusWatcher; the windows are told apart by their class (no process
// names), and the Driver follows at once (no quiet period).

#include "core/settings/app_rules.h"
#include "core/settings/profile_store.h"
#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"
#include "gui/program/qt_sinks.h"
#include "gui/ui/about_dialog.h"
#include "gui/ui/warning_dialog.h"
#include "platform/fake/manual_focus_watcher.h"
#include "support/driver_fixture.h"
#include "support/when_shown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

const platform::FocusedWindow kGimp{0, "gimp", "Gimp"};
const platform::FocusedWindow kTerminal{0, "xterm", "XTerm"};
const platform::FocusedWindow kSteamGame{0, "steam_app_42", "Portal"};

class AppProfilesWindowTest : public DriverFixture {
protected:
    AppProfilesWindowTest() { focusWatchers = {&watcher}; }

    void SetUp() override {
        messageSink = &boxes;
        ASSERT_TRUE(startWithMouse());
        boxes.setOwner(dialog.get());
        // As the program wires its message boxes.
        boxes.setWhileOpen([this](bool open) { open ? dialog->dialogOpened() : dialog->dialogClosed(); });
        ASSERT_EQ(state.currentProfile.load(), 1);
        const ProfileStore store(ini);
        ASSERT_NE(store.load(config(), 1), store.load(config(), 3)) << "the sample's profiles differ";
    }

    fs::path config() const { return dir / "config.ini"; }
    fs::path rulesFile() const { return appRulesPathFor(dir.path()); }
    AppRules rulesInFile() { return AppRulesFile(ini, rulesFile()).read().rules; }
    // Config6 is what the mouse holds.
    bool mouseHoldsProfile(std::int32_t n) {
        const ProfileStore store(ini);
        return store.load(config(), 6) == store.load(config(), n);
    }

    // The window's system-menu entry with `command`.
    QAction* systemMenuEntry(int command) {
        for (QAction* action : dialog->systemMenu().actions())
            if (!action->isSeparator() && action->data().toInt() == command)
                return action;
        return nullptr;
    }
    gui::AppProfilesDialog& openDialog() {
        systemMenuEntry(gui::kAppProfilesCommand)->trigger();
        EXPECT_NE(dialog->appProfilesDialog(), nullptr);
        return *dialog->appProfilesDialog();
    }

    // The focus moves to `window`; its news reach the driver's thread.
    void focus(const platform::FocusedWindow& window) {
        ASSERT_TRUE(watcher.focus(window));
        QCoreApplication::processEvents();
    }

    std::u16string statusLine() {
        const LayoutRect box = mainCell(main_cells::kStatusCell).rect();
        for (const PaintStep& step : dialog->paintPlan().steps)
            if (const auto* text = std::get_if<TextStep>(&step); text && text->box == box)
                return text->text;
        return {};
    }

    static std::vector<std::string> tableNames(const gui::AppProfilesDialog& d) {
        std::vector<std::string> names;
        for (int row = 0; row < d.rulesTable().rowCount(); ++row)
            names.push_back(d.rulesTable().item(row, 0)->text().toStdString());
        return names;
    }
    static std::vector<int> tableProfiles(const gui::AppProfilesDialog& d) {
        std::vector<int> profiles;
        for (int row = 0; row < d.rulesTable().rowCount(); ++row)
            profiles.push_back(d.profileBoxOf(row)->currentData().toInt());
        return profiles;
    }
    static void add(gui::AppProfilesDialog& d, const QString& name, int profile) {
        d.nameBox().setEditText(name);
        d.newProfileBox().setCurrentIndex(d.newProfileBox().findData(profile));
        d.addButton().click();
    }

    platform::ManualFocusWatcher watcher;
    gui::QtMessageSink boxes;
};

TEST_F(AppProfilesWindowTest, DialogChangesReachTheFileAndTheDriverAndTheTableShowsTheFile) {
    watcher.setOpenWindows({kTerminal, kGimp, kSteamGame, kGimp});
    gui::AppProfilesDialog& d = openDialog();
    EXPECT_FALSE(d.sessionNote().isVisibleTo(&d));
    EXPECT_FALSE(d.problemLabel().isVisibleTo(&d));
    EXPECT_TRUE(d.enabledBox().isChecked());
    EXPECT_EQ(d.rulesTable().rowCount(), 0);
    // The applications with windows now, each once, by the name a user knows them by.
    QStringList open;
    for (int i = 0; i < d.nameBox().count(); ++i)
        open << d.nameBox().itemText(i);
    EXPECT_EQ(open, (QStringList{QStringLiteral("Gimp"), QStringLiteral("Portal"), QStringLiteral("XTerm")}));
    // An application started while the dialog is open is listed when the list opens; a name typed stays.
    watcher.setOpenWindows({kTerminal, {0, "krita", "krita"}});
    d.nameBox().setEditText(QStringLiteral("half-typ"));
    d.nameBox().showPopup();
    open.clear();
    for (int i = 0; i < d.nameBox().count(); ++i)
        open << d.nameBox().itemText(i);
    d.nameBox().hidePopup();
    EXPECT_EQ(open, (QStringList{QStringLiteral("krita"), QStringLiteral("XTerm")}));
    EXPECT_EQ(d.nameBox().currentText(), QStringLiteral("half-typ"));
    watcher.setOpenWindows({kTerminal, kGimp, kSteamGame});
    d.nameBox().showPopup();
    d.nameBox().hidePopup();

    // Chosen from the open applications, and typed in.
    d.nameBox().setCurrentIndex(0);
    d.newProfileBox().setCurrentIndex(d.newProfileBox().findData(3));
    d.addButton().click();
    add(d, QStringLiteral("  game.exe "), 5);
    const AppRules two{true, {{"Gimp", 3}, {"game.exe", 5}}};
    EXPECT_EQ(rulesInFile(), two);
    EXPECT_EQ(driver->applicationRules(), two);
    EXPECT_EQ(tableNames(d), (std::vector<std::string>{"Gimp", "game.exe"}));
    EXPECT_EQ(tableProfiles(d), (std::vector<int>{3, 5}));
    EXPECT_TRUE(d.nameBox().currentText().isEmpty());
    EXPECT_FALSE(d.refusalLabel().isVisibleTo(&d));

    // A row's profile changes the rule at once.
    QComboBox* gimpProfile = d.profileBoxOf(0);
    gimpProfile->setCurrentIndex(gimpProfile->findData(2));
    Q_EMIT gimpProfile->activated(gimpProfile->currentIndex());
    EXPECT_EQ(rulesInFile(), (AppRules{true, {{"Gimp", 2}, {"game.exe", 5}}}));

    // Closed, the Driver follows the rule for the window with the focus.
    d.reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    focus(kGimp);
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_TRUE(mouseHoldsProfile(2));
    focus(kTerminal);
    EXPECT_TRUE(mouseHoldsProfile(1));

    gui::AppProfilesDialog& again = openDialog();
    EXPECT_EQ(tableNames(again), (std::vector<std::string>{"Gimp", "game.exe"}));
    EXPECT_EQ(tableProfiles(again), (std::vector<int>{2, 5}));
    again.rulesTable().selectRow(1);
    ASSERT_TRUE(again.removeButton().isEnabled());
    again.removeButton().click();
    EXPECT_EQ(rulesInFile(), (AppRules{true, {{"Gimp", 2}}}));
    EXPECT_EQ(tableNames(again), std::vector<std::string>{"Gimp"});

    again.enabledBox().click();
    EXPECT_EQ(rulesInFile(), (AppRules{false, {{"Gimp", 2}}}));
    EXPECT_FALSE(driver->applicationRules().enabled);
    again.enabledBox().click();
    EXPECT_TRUE(rulesInFile().enabled);
}

// A refused change shows the Driver's reason and leaves the table and the file as they were.
TEST_F(AppProfilesWindowTest, RefusedChangesAreShownAndChangeNothing) {
    ASSERT_EQ(driver->addApplicationRule("blender", 4), std::nullopt);
    gui::AppProfilesDialog& d = openDialog();
    const std::string before = readBytes(rulesFile());
    for (const QString& bad : {QStringLiteral("\"quoted.exe\""), QString(300, u'x'), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        add(d, bad, 2);
        ASSERT_TRUE(d.refusalLabel().isVisibleTo(&d));
        const auto refusal = driver->addApplicationRule(bad.toStdString(), 2);
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(d.refusalLabel().text().contains(QString::fromStdString(refusal->text)));
        EXPECT_EQ(readBytes(rulesFile()), before);
        EXPECT_EQ(tableNames(d), std::vector<std::string>{"blender"});
    }
    // The next change that is made takes the reason away.
    add(d, QStringLiteral("krita"), 2);
    EXPECT_FALSE(d.refusalLabel().isVisibleTo(&d));
    EXPECT_EQ(tableNames(d), (std::vector<std::string>{"blender", "krita"}));
}

TEST_F(AppProfilesWindowTest, DamagedRulesFileIsShownAndKeptAsItIs) {
    const std::string damaged = "[AppProfiles]\r\nVersion=7\r\nCount=1\r\nName1=game.exe\r\nProfile1=3\r\n";
    writeBytes(rulesFile(), damaged);
    ASSERT_TRUE(startWithMouse()); // reads the file at its start
    ASSERT_FALSE(driver->applicationRulesProblem().empty());
    gui::AppProfilesDialog& d = openDialog();
    ASSERT_TRUE(d.problemLabel().isVisibleTo(&d));
    EXPECT_TRUE(d.problemLabel().text().contains(QString::fromStdString(driver->applicationRulesProblem())));
    EXPECT_EQ(d.rulesTable().rowCount(), 0) << "no part of a damaged file counts";

    add(d, QStringLiteral("game.exe"), 2);
    EXPECT_TRUE(d.refusalLabel().isVisibleTo(&d));
    d.enabledBox().click();
    EXPECT_TRUE(d.refusalLabel().isVisibleTo(&d));
    EXPECT_TRUE(d.enabledBox().isChecked()) << "the box shows what the driver holds";
    EXPECT_EQ(readBytes(rulesFile()), damaged);
}

// zeb-gmouse-ctl changes the rules through the driver's service while the dialog is open.
TEST_F(AppProfilesWindowTest, ChangesMadeUnderTheDialogShow) {
    gui::AppProfilesDialog& d = openDialog();
    ASSERT_EQ(driver->addApplicationRule("blender", 4), std::nullopt);
    EXPECT_EQ(tableNames(d), std::vector<std::string>{"blender"});
    EXPECT_EQ(tableProfiles(d), std::vector<int>{4});
    ASSERT_EQ(driver->addApplicationRule("BLENDER", 2), std::nullopt);
    EXPECT_EQ(tableNames(d), std::vector<std::string>{"BLENDER"});
    EXPECT_EQ(tableProfiles(d), std::vector<int>{2});
    ASSERT_EQ(driver->enableApplicationRules(false), std::nullopt);
    EXPECT_FALSE(d.enabledBox().isChecked());
    ASSERT_EQ(driver->removeApplicationRule("blender"), std::nullopt);
    EXPECT_EQ(d.rulesTable().rowCount(), 0);
}

TEST_F(AppProfilesWindowTest, GnomeWaylandSessionsAreToldWhatIsNotSeen) {
    nativeWindowsUnseen = true;
    ASSERT_TRUE(startWithMouse());
    for (const Language language : {Language{1}, Language{0}}) {
        dialog->SwitchLanguage(language);
        gui::AppProfilesDialog& d = openDialog();
        ASSERT_TRUE(d.sessionNote().isVisibleTo(&d));
        EXPECT_TRUE(d.sessionNote().text().contains(QStringLiteral("Wayland")));
        EXPECT_TRUE(d.sessionNote().text().contains(QStringLiteral("Wine")));
        d.reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The entry in each language, in the system menu, the owner-drawn tray menu (before Exit) and the menu a
// D-Bus tray shows; each opens the one dialog, whose texts follow a language switch.
TEST_F(AppProfilesWindowTest, MenuEntriesInBothLanguagesOpenTheOneDialog) {
    const struct {
        Language language;
        QString entry;
        QString title;
        int trayCommand;
    } cases[] = {
        {1, QStringLiteral("Application profiles…"), QStringLiteral("Application profiles"),
         gui::kTrayAppProfilesCommand},
        {0, QStringLiteral("应用程序配置…"), QStringLiteral("应用程序配置"), gui::kTrayAppProfilesCommandCn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        dialog->SwitchLanguage(c.language);
        QAction* system = systemMenuEntry(gui::kAppProfilesCommand);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->text(), c.entry);
        const auto& records = dialog->trayMenu().records();
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records[records.size() - 2].text, c.entry.toStdU16String());
        EXPECT_EQ(records[records.size() - 2].command, c.trayCommand);
        const QList<QAction*> exported = dialog->notificationArea().exportedMenu().actions();
        ASSERT_EQ(exported.size(), 5); // after Show Window, Start with the desktop and Notifications
        EXPECT_EQ(exported[3]->text(), c.entry);

        QAction* tray = dialog->trayMenu().menu()->actions()[3];
        tray->trigger();
        QPointer<gui::AppProfilesDialog> opened = dialog->appProfilesDialog();
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(opened->windowTitle(), c.title);
        system->trigger();
        exported[3]->trigger();
        QCoreApplication::processEvents(); // the exported entry runs its command later
        EXPECT_EQ(dialog->appProfilesDialog(), opened) << "one dialog at a time";
        EXPECT_EQ(dialog->findChildren<gui::AppProfilesDialog*>().size(), 1);
        opened->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(opened, nullptr) << "closed, it goes";
    }
    // The open dialog follows a language switch.
    gui::AppProfilesDialog& d = openDialog();
    dialog->SwitchLanguage(1);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Application profiles"));
    EXPECT_EQ(d.newProfileBox().itemText(0), QStringLiteral("Profile 1"));
}

TEST_F(AppProfilesWindowTest, TheDialogEndsWithTheDriver) {
    QPointer<gui::AppProfilesDialog> d = &openDialog();
    driver->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d, nullptr);
    systemMenuEntry(gui::kAppProfilesCommand)->trigger();
    EXPECT_EQ(dialog->appProfilesDialog(), nullptr) << "nothing opens after the close routine";
}

// What holds a switch back, and what lets it go ahead: the focus moves to an application with a rule while
// a dialog of the window is open (or the recording runs, or the edits are unsaved); nothing reaches the
// mouse then, and the switch is made once that ends.
class HeldBackSwitch;

struct Hold {
    const char* name;
    // Opens the hold, calls `whileHeld` inside it, and ends it.
    void (*run)(HeldBackSwitch& test, const std::function<void()>& whileHeld);
};

void PrintTo(const Hold& hold, std::ostream* out) {
    *out << hold.name;
}

class HeldBackSwitch : public AppProfilesWindowTest, public ::testing::WithParamInterface<Hold> {
public:
    gui::CZEB_GMouseDlg& window() { return *dialog; }
    Driver& theDriver() { return *driver; }
    void clickMain(std::int32_t cell) { click(mainCell(cell)); }
    void clickAdvanced(std::int32_t cell) { click(advancedCell(cell)); }
    void setWhileChoosingFile(std::function<void()> f) { whileChoosingFile = std::move(f); }
    gui::AppProfilesDialog& open() { return openDialog(); }
};

// A modal dialog of type T opened by `open`: `whileHeld` runs while it is up, then it ends with `answer`.
template <typename T>
void inModal(const std::function<void()>& open, const std::function<void()>& whileHeld, int answer) {
    bool ran = false;
    whenShown<T>([&ran, &whileHeld, answer](T* shown) {
        ran = true;
        whileHeld();
        shown->done(answer);
    });
    open();
    EXPECT_TRUE(ran) << "the dialog did not open";
}

const Hold kHolds[] = {
    {"ApplicationProfilesDialog",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         gui::AppProfilesDialog& d = h.open();
         whileHeld();
         d.reject();
     }},
    {"AboutBox",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         inModal<gui::CAboutDlg>([&] { h.window().runCommand(gui::kAboutCommand); }, whileHeld, QDialog::Rejected);
     }},
    {"MessageBox",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         inModal<QMessageBox>([&] { h.theDriver().messages().showMessage(u"A message"); }, whileHeld, QMessageBox::Ok);
     }},
    {"FileDialog",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         h.setWhileChoosingFile(whileHeld); // then cancelled: no file chosen
         h.clickMain(main_cells::kExportProfileCell);
     }},
    {"LeftButtonWarning",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         inModal<gui::WarningDlg>([&] { h.clickMain(main_cells::functionCell(1)); }, whileHeld,
                                  gui::WarningDlg::kGiveUp);
         h.window().closeFunctionPopup();
     }},
    {"Recording",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         h.clickMain(main_cells::kAdvancedTab);
         h.clickAdvanced(advanced_cells::kRecordCell);
         ASSERT_TRUE(h.theDriver().macros().recorderState.recording);
         whileHeld();
         h.clickAdvanced(advanced_cells::kRecordCell); // stop
         ASSERT_FALSE(h.theDriver().macros().recorderState.recording);
     }},
    {"UnsavedEditsCancelled",
     [](HeldBackSwitch& h, const std::function<void()>& whileHeld) {
         const bool wheelOn = h.theDriver().state().settings.wheelStatus.load() == 1;
         h.clickMain(wheelOn ? main_cells::kWheelCell0 : main_cells::kWheelCell1);
         whileHeld();
         h.clickMain(main_cells::kRevertAndHideCell);
     }},
};

TEST_P(HeldBackSwitch, GoesAheadOnceTheHoldEnds) {
    ASSERT_EQ(driver->addApplicationRule("Gimp", 3), std::nullopt);
    focus(kTerminal);
    std::size_t reportsWhileHeld = 0;
    bool heldIn = false;
    GetParam().run(*this, [&] {
        heldIn = true;
        const std::size_t before = reports().size();
        focus(kGimp);
        reportsWhileHeld = reports().size() - before;
        EXPECT_EQ(state.currentProfile.load(), 1) << "no switch while held back";
    });
    ASSERT_TRUE(heldIn);
    EXPECT_EQ(reportsWhileHeld, 0u) << "nothing reaches the mouse while held back";
    EXPECT_EQ(state.currentProfile.load(), 3) << "the switch went ahead when the hold ended";
    EXPECT_TRUE(mouseHoldsProfile(3));
    EXPECT_EQ(ProfileStore(ini).currentProfile(config()), 1) << "the user's own choice stays";
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldBackSwitch, ::testing::ValuesIn(kHolds),
                         [](const auto& info) { return std::string(info.param.name); });

// The status line says for a moment which profile the mouse got and why, then shows the usual text again.
TEST_F(AppProfilesWindowTest, StatusLineNotesEachSwitchForAMoment) {
    ASSERT_FALSE(statusLine().empty());
    ASSERT_EQ(driver->addApplicationRule("Gimp", 3), std::nullopt);

    focus(kGimp);
    EXPECT_EQ(statusLine(), u"Profile 3 for Gimp");
    dialog->SwitchLanguage(0);
    EXPECT_EQ(statusLine(), u"配置3：Gimp");
    dialog->SwitchLanguage(1);
    focus(kTerminal);
    EXPECT_EQ(statusLine(), u"Profile 1 again");

    // The note goes after its moment (a single-shot timer), and the usual line is back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine() != u"Profile 1 again"; }, 6000));
    const std::u16string back = statusLine();
    // The usual line blinks its button number.
    EXPECT_TRUE(back == statusText(1, state.armed, state.promptButton, true) ||
                back == statusText(1, state.armed, state.promptButton, false))
        << std::string(back.begin(), back.end());
}

// Cancel goes back to what the mouse holds: while a rule's profile is on the mouse that is the rule's profile,
// under its own number. Apply afterwards must not save the rule's values into the user's profile, and the
// way back still leads to the user's own.
TEST_F(AppProfilesWindowTest, CancelWhileARulesProfileIsOnTheMouseKeepsEachProfileItsOwnValues) {
    const ProfileStore store(ini);
    const ProfileValues own = store.load(config(), 1);
    const ProfileValues rules = store.load(config(), 3);
    ASSERT_EQ(driver->addApplicationRule("Gimp", 3), std::nullopt);
    focus(kGimp);
    ASSERT_TRUE(mouseHoldsProfile(3));

    click(mainCell(main_cells::kRevertAndHideCell));
    EXPECT_EQ(state.currentProfile.load(), 3) << "the profile the mouse holds";
    EXPECT_EQ(state.settings.values(), rules);
    dialog->bringBack();
    click(mainCell(main_cells::kApplySettingsCell));
    EXPECT_EQ(store.load(config(), 1), own) << "the user's profile got the rule's values";
    EXPECT_EQ(store.load(config(), 3), rules);
    EXPECT_TRUE(mouseHoldsProfile(3));

    // Apply made profile 3 the user's own choice: leaving Gimp keeps it.
    focus(kTerminal);
    EXPECT_EQ(state.currentProfile.load(), 3);
    EXPECT_EQ(store.currentProfile(config()), 3);
    EXPECT_EQ(store.load(config(), 1), own);
}

} // namespace
} // namespace zeb::test
