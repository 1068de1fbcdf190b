// The event list's context menu (insert, delete, change a pause, the edit box) and the macro panel's
// cells (new, delete, apply, repeat and hold switches), on the plain view model of the four controls.

#include "core/macros/key_names.h"
#include "core/text/decimal.h"
#include "core/ui/cell_ids.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

using test::makeRecord;

// Copies the first eventCount events of a record in order, so comparisons see only the events in
// use and ignore whatever the slot holds past the count.
std::vector<MacroEvent> eventsOf(const MacroRecord& r) {
    std::vector<MacroEvent> events;
    for (int k = 0; k < r.eventCount; ++k)
        events.push_back(r.event(k));
    return events;
}

// Expected events carry their pause as the third value. Every inserted event in these tests comes
// out with a pause of 30, which is why LEFT_DOWN uses 30.
const MacroEvent A_DOWN{65, Down, 100};
const MacroEvent A_UP{65, Up, 200};
const MacroEvent LEFT_DOWN{kLeftButtonKey, Down, 30};

class EventListTest : public test::MacroFixture {
protected:
    // Slot 0 holds a one-event decoy, so an edit that lands on the wrong macro changes slot 0
    // visibly. Slot 1 is the macro under test and the one entered.
    void show(std::initializer_list<MacroEvent> events) {
        setMacros({makeRecord(u"other", {{66, Down, 1}}), makeRecord(u"m", events)});
        enterPanel(1);
    }
    // Checks that the shown rows match rowTexts for slot 1, and that the view's down and up
    // tallies match a recount of the events.
    void checkShown() {
        EXPECT_EQ(eventRows(), rowTexts(slot(1), 1));
        int downs = 0, ups = 0;
        for (const MacroEvent& e : eventsOf(slot(1)))
            (e.kind == Down ? downs : ups) += e.kind == Down || e.kind == Up;
        EXPECT_EQ(m.view.downRows, downs);
        EXPECT_EQ(m.view.upRows, ups);
    }
};

TEST_F(EventListTest, InsertBeforeAndAfter) {
    // Each case right-clicks row, inserts a left-button Down at place, and expects result with
    // selectedRow selected. Rows alternate event and pause: n events give 2n-1 rows, with event k
    // on row 2k and its pause on row 2k+1.
    struct Case {
        const char* what;
        std::vector<MacroEvent> events;
        int row;
        InsertPlace place;
        std::vector<MacroEvent> result;
        int selectedRow;
    };
    // In every non-empty case the expected selection is the clicked row moved down two, one event
    // row and one pause row: 0 gives 2, 1 gives 3, 2 gives 4. On an empty list After expects row 0
    // and Before expects row 2.
    const Case cases[] = {
        {"forward on the only event", {A_DOWN}, 0, InsertPlace::Before, {LEFT_DOWN, A_DOWN}, 2},
        {"backward on the only event", {A_DOWN}, 0, InsertPlace::After, {A_DOWN, LEFT_DOWN}, 2},
        {"forward on a pause row: before the event above it",
         {A_DOWN, A_UP},
         1,
         InsertPlace::Before,
         {LEFT_DOWN, A_DOWN, A_UP},
         3},
        {"backward on a pause row: after the event above it",
         {A_DOWN, A_UP},
         1,
         InsertPlace::After,
         {A_DOWN, LEFT_DOWN, A_UP},
         3},
        {"backward on the last event", {A_DOWN, A_UP}, 2, InsertPlace::After, {A_DOWN, A_UP, LEFT_DOWN}, 4},
        {"backward on an empty list: event 0, row 0", {}, 3, InsertPlace::After, {LEFT_DOWN}, 0},
        {"forward on an empty list", {}, 0, InsertPlace::Before, {LEFT_DOWN}, 2},
    };
    for (const Case& c : cases) {
        // The case's events are written into slot 1 one at a time, with eventCount rising after
        // each write, before the panel is entered.
        setMacros({makeRecord(u"other", {{66, Down, 1}}), makeRecord(u"m", {})});
        for (const MacroEvent& e : c.events)
            m.macros.slots[1].setEvent(m.macros.slots[1].eventCount++, e);
        enterPanel(1);
        // ASSERT stops the whole test at the first case whose right-click opens no menu, and the
        // case text names that case.
        ASSERT_TRUE(rightClickRow(c.row)) << c.what;
        m.eventList.insertEvent(c.place, kLeftButtonKey, Down);
        EXPECT_EQ(eventsOf(slot(1)), c.result) << c.what;
        EXPECT_EQ(m.view.selectedRow, c.selectedRow) << c.what;
        checkShown();
    }
    // No insertion below the event limit raises a message; the overflow message is checked in
    // InsertionStopsAt254Events.
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(EventListTest, RightClickOpensTheMenuOnRowsOrAnEmptyList) {
    show({A_DOWN, A_UP}); // three rows of 16 pixels
    // Row 2 is the event row of A_UP: its event index is 2 / 2 = 1, and the list holds 3 rows.
    EXPECT_TRUE(rightClickRow(2));
    EXPECT_EQ(m.view.selectedRow, 2);
    EXPECT_EQ(m.view.contextRowCount, 3);
    EXPECT_EQ(m.view.contextEvent, 1);
    EXPECT_EQ(m.view.contextMacro, 1);
    EXPECT_FALSE(rightClickRow(3)); // below the last row
    EXPECT_EQ(m.view.eventList.selected, -1);
    EXPECT_EQ(m.view.contextEvent, 0); // no selected row halves to 0
    // Scrolled down by two rows, the click at the top is on row 2; outside the list nothing opens.
    EXPECT_TRUE(m.eventList.onRightClick({10, 100 + 3, 0, 100, 200, 148, 16, 2}));
    EXPECT_EQ(m.view.selectedRow, 2);
    // Changing only x from 10 to 200, or only y to 148, takes the click out of the list, so no
    // menu opens and false comes back.
    EXPECT_FALSE(m.eventList.onRightClick({200, 103, 0, 100, 200, 148, 16, 0}));
    EXPECT_FALSE(m.eventList.onRightClick({10, 148, 0, 100, 200, 148, 16, 0}));
    EXPECT_TRUE(m.eventList.onRightClick({10, 120, 0, 100, 200, 148, 0, 0})); // no row height: row 0
    EXPECT_EQ(m.view.selectedRow, 0);

    // An empty macro opens the menu on any row, here row 5, so Insert can be reached when there is
    // no row to click on.
    setMacros({makeRecord(u"empty", {})});
    enterPanel(0);
    EXPECT_TRUE(rightClickRow(5));
}

// After each delete the expected selection is the clicked row less two, held at 0: row 1 gives 0,
// row 2 gives 0, row 5 gives 3.
TEST_F(EventListTest, DeleteRemovesTheEventOfTheRow) {
    const MacroEvent b{66, Down, 40};
    show({A_DOWN, A_UP, b});
    ASSERT_TRUE(rightClickRow(1)); // the pause after event 0 goes with event 0
    m.eventList.deleteEvent();
    EXPECT_EQ(eventsOf(slot(1)), (std::vector<MacroEvent>{A_UP, b}));
    EXPECT_EQ(m.view.selectedRow, 0);
    checkShown();
    // Row 2 now maps to event 1, which is b.
    ASSERT_TRUE(rightClickRow(2));
    m.eventList.deleteEvent();
    EXPECT_EQ(eventsOf(slot(1)), std::vector<MacroEvent>{A_UP});
    EXPECT_EQ(m.view.selectedRow, 0);
    ASSERT_TRUE(rightClickRow(0));
    m.eventList.deleteEvent();
    m.eventList.deleteEvent(); // an empty macro stays empty
    EXPECT_EQ(slot(1).eventCount, 0);
    EXPECT_TRUE(eventRows().empty());

    show({A_DOWN, A_UP, b, A_DOWN});
    // Row 5 is the pause after event 2, so b, the third of four events, is removed.
    ASSERT_TRUE(rightClickRow(5));
    m.eventList.deleteEvent();
    EXPECT_EQ(m.view.selectedRow, 3);
    EXPECT_EQ(eventsOf(slot(1)), (std::vector<MacroEvent>{A_DOWN, A_UP, A_DOWN}));
}

TEST_F(EventListTest, InsertionStopsAt254Events) {
    setMacros({makeRecord(u"full", {})});
    // Only the count is raised to 253, without building those events, which puts the slot one
    // below the 254-event limit.
    m.macros.slots[0].eventCount = 253;
    enterPanel(0);
    ASSERT_TRUE(rightClickRow(0));
    m.eventList.insertEvent(InsertPlace::Before, kRightButtonKey, Up);
    EXPECT_EQ(slot(0).eventCount, 254);
    EXPECT_EQ(slot(0).event(0), (MacroEvent{kRightButtonKey, Up, 30}));
    const MacroRecord before = slot(0);
    m.eventList.insertEvent(InsertPlace::After, kRightButtonKey, Up);
    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{u"Overflow!!!"});
    EXPECT_EQ(slot(0), before);
    // 254 events give 2 × 254 − 1 = 507 rows.
    EXPECT_EQ(eventRows().size(), 507u);
}

TEST_F(EventListTest, ModifyDelayEditsPauseRowsOnly) {
    const MacroEvent b{66, Down, 40};
    show({A_DOWN, A_UP, b});
    // Row 2 is an event row, not a pause, so modifyDelay opens no edit box.
    ASSERT_TRUE(rightClickRow(2)); // an event row
    m.eventList.modifyDelay();
    EXPECT_FALSE(m.view.rowEdit.has_value());

    struct Case {
        std::u16string typed;
        bool keep;
        std::uint16_t stored;
    };
    // Parsing skips leading spaces and stops at the first non-digit: 12ms34 stores 12 and "250 ms"
    // stores 250. Text with no leading digits stores 0, as does -5, and 70000 is held at 65535.
    // With keep false the typed text is thrown away.
    const Case cases[] =
        {
            {u"250ms", true, 250},  {u"250", true, 250},   {u"   250", true, 250},
            {u"250 ms", true, 250}, {u"abc", true, 0},     {u"70000", true, 65535},
            {u"-5", true, 0},       {u"12ms34", true, 12}, {u"999", false, 200}, // Escape: the pause stays
        };
    for (const Case& c : cases) {
        // Each case restores the pause to 200 and redraws the macro first, because the case before
        // it stored another value.
        m.macros.slots[1].delayAfter[1] = 200;
        m.eventList.showMacro(1);
        ASSERT_TRUE(rightClickRow(3)); // the pause after event 1
        m.eventList.modifyDelay();
        ASSERT_TRUE(m.view.rowEdit.has_value());
        EXPECT_EQ(m.view.rowEdit->row, 3);
        // The box opens on the pause's text, the value followed by ms after four spaces, as the 77
        // in the next test also shows.
        EXPECT_EQ(m.view.rowEdit->text, u"    200ms");
        m.view.rowEdit->text = c.typed;
        m.eventList.endEdit(c.keep);
        EXPECT_FALSE(m.view.rowEdit.has_value());
        EXPECT_EQ(slot(1).delayAfter[1], c.stored) << std::string(c.typed.begin(), c.typed.end());
        // delayAfter[0] is A_DOWN's pause of 100; only the edited pause may change.
        EXPECT_EQ(slot(1).delayAfter[0], 100);
        checkShown();
    }
}

TEST_F(EventListTest, ASecondBeginEditClosesTheFirstBox) {
    show({A_DOWN, A_UP, A_DOWN});
    ASSERT_TRUE(rightClickRow(1));
    m.eventList.modifyDelay();
    m.view.rowEdit->text = u"77";
    m.eventList.modifyDelay();            // chosen again before the box was closed
    EXPECT_EQ(slot(1).delayAfter[0], 77); // the first box was closed keeping its text
    ASSERT_TRUE(m.view.rowEdit.has_value());
    // The new box opens on the same row 1 and shows the value just stored.
    EXPECT_EQ(m.view.rowEdit->row, 1);
    EXPECT_EQ(m.view.rowEdit->text, u"    77ms");
    m.eventList.endEdit(true);
    m.eventList.endEdit(true); // no box: nothing
    EXPECT_EQ(slot(1).delayAfter[0], 77);
}

TEST_F(EventListTest, CommandsNeedASelectedMacroAndNoRecording) {
    show({A_DOWN, A_UP});
    ASSERT_TRUE(rightClickRow(1));
    // With no macro selected, insert, delete and modifyDelay each leave the events and the edit
    // box as they were.
    m.view.macroList.select(-1);
    m.eventList.insertEvent(InsertPlace::Before, kLeftButtonKey, Down);
    m.eventList.deleteEvent();
    m.eventList.modifyDelay();
    EXPECT_EQ(eventsOf(slot(1)), (std::vector<MacroEvent>{A_DOWN, A_UP}));
    EXPECT_FALSE(m.view.rowEdit.has_value());

    // The list still shows another macro than the one selected (no selection-change notification): an
    // insertion never lands past the selected macro's end.
    m.view.macroList.select(0);
    m.view.contextMacro = 0;
    // Slot 0 holds one event, so context event 200 lies far past its end; the expected result has
    // the new event as event 1.
    m.view.contextEvent = 200;
    m.eventList.insertEvent(InsertPlace::After, kLeftButtonKey, Up);
    EXPECT_EQ(eventsOf(slot(0)), (std::vector<MacroEvent>{{66, Down, 1}, {kLeftButtonKey, Up, 30}}));
}

class MacroPanelTest : public test::MacroFixture {
protected:
    MacroPanelTest() {
        // Three macros: zero has repeat on with 5 passes, one has repeat off, and two has repeat
        // on with 9 passes.
        setMacros({makeRecord(u"zero", {A_DOWN}, 1, 5), makeRecord(u"one", {A_DOWN, A_UP}),
                   makeRecord(u"two", {A_UP}, 1, 9)});
        enterPanel();
    }
    std::vector<std::u16string> names() const { return m.view.macroList.rows; }
};

TEST_F(MacroPanelTest, RefreshShowsTheLastMacroAndSelectionShowsItsRows) {
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"zero", u"one", u"two"}));
    // Entering the panel selects the last of the three macros, index 2.
    EXPECT_EQ(m.view.macroList.selected, 2);
    EXPECT_EQ(m.view.nameText, u"two");
    EXPECT_EQ(m.view.repeatText, u"9");
    EXPECT_TRUE(m.view.repeatBoxEnabled);
    m.panel.onMacroListRowClicked(1);
    EXPECT_EQ(m.macros.currentMacro, 1);
    EXPECT_EQ(m.view.nameText, u"one");
    EXPECT_EQ(eventRows(), rowTexts(slot(1), 1));
    // With repeat off the box shows 1 and is disabled; RepeatAndHoldSwitches shows this holds even
    // when the stored count is 5.
    EXPECT_EQ(m.view.repeatText, u"1");
    EXPECT_FALSE(m.view.repeatBoxEnabled);
    m.macros.currentMacro = 40; // kept within the list
    m.panel.refreshMacroList();
    // 40 is held at 2, the last index of three macros.
    EXPECT_EQ(m.macros.currentMacro, 2);
}

TEST_F(MacroPanelTest, DeleteMovesTheLaterMacrosDown) {
    m.panel.onMacroListRowClicked(0);
    m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
    // Deleting macro 0 shifts one and two down to indexes 0 and 1, and the selection stays on
    // index 0.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(m.macros.macroCount, 2);
    EXPECT_EQ(m.macros.nameOf(0), u"one");
    EXPECT_EQ(m.macros.nameOf(1), u"two");
    EXPECT_EQ(m.view.macroList.selected, 0);
    EXPECT_EQ(m.macros.currentMacro, 0);
    EXPECT_EQ(m.view.nameText, u"one");
    EXPECT_EQ(eventRows(), rowTexts(slot(0), 1));
    // The freed slot keeps its name and events, but no longer repeats or plays.
    EXPECT_EQ(m.macros.nameOf(2), u"two");
    // Slot 2 is now past macroCount 2. Its event count, repeat switch and pass count are reset,
    // while event(0) still reads A_UP.
    EXPECT_EQ(slot(2).eventCount, 0);
    EXPECT_EQ(slot(2).repeatEnabled, 0);
    EXPECT_EQ(slot(2).repeatCount, 1);
    EXPECT_EQ(slot(2).event(0), A_UP);

    m.panel.onMacroListRowClicked(1);
    // The two deletes remove both remaining macros, leaving an empty list with a blank name, a
    // repeat text of 1 and the box off.
    m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
    m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(m.macros.macroCount, 0);
    EXPECT_EQ(m.view.nameText, u"");
    EXPECT_EQ(m.view.repeatText, u"1");
    EXPECT_FALSE(m.view.repeatBoxEnabled);
    m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell); // an empty list: nothing
    EXPECT_EQ(m.macros.macroCount, 0);
}

TEST_F(MacroPanelTest, NewMacroAddsOrFindsByName) {
    // Slot 3 lies past macroCount 3 and holds a leftover macro with a repeat count of 44, which
    // the new macro must clear.
    m.macros.slots[3] = makeRecord(u"earlier macro", {A_DOWN, A_UP}, 1, 44);
    m.view.nameText = u"fresh";
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"zero", u"one", u"two", u"fresh"}));
    EXPECT_EQ(m.macros.macroCount, 4);
    EXPECT_EQ(m.macros.currentMacro, 3);
    EXPECT_EQ(m.view.macroList.selected, 3);
    EXPECT_EQ(macroName(slot(3)), u"fresh");
    // Events, repeat switch and count come back as 0, 0 and 1, not as the leftovers.
    EXPECT_EQ(slot(3).eventCount, 0);
    EXPECT_EQ(slot(3).repeatEnabled, 0);
    EXPECT_EQ(slot(3).repeatCount, 1);
    EXPECT_TRUE(eventRows().empty());
    EXPECT_EQ(m.view.downRows + m.view.upRows, 0);
    EXPECT_EQ(m.view.nameText, u"fresh");
    EXPECT_EQ(m.view.focusRequest, MacroControl::MacroList);

    m.view.nameText = u"one"; // an existing name: nothing added, that macro selected and shown
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    EXPECT_EQ(m.macros.macroCount, 4);
    EXPECT_EQ(m.macros.currentMacro, 1);
    EXPECT_EQ(m.view.macroList.selected, 1);
    EXPECT_EQ(eventRows(), rowTexts(slot(1), 1));
    m.view.nameText = u"One"; // letter case counts
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    // zero, one, two, fresh and One make five macros.
    EXPECT_EQ(m.macros.macroCount, 5);

    m.view.nameText = u"A name far longer than nineteen";
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    // The name is cut to its first 19 characters.
    EXPECT_EQ(names().back(), u"A name far longer t");
    m.view.nameText = u"A name far longer than that"; // cut to the same name: found, not added twice
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    EXPECT_EQ(m.macros.macroCount, 6);
    // There are six macros now: zero, one, two, fresh, One and the cut name, which is selected at
    // index 5.
    EXPECT_EQ(m.macros.currentMacro, 5);

    m.view.nameText = u"";
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    EXPECT_EQ(m.macros.macroCount, 6);
    // Eight names, m6 to m13, are tried, but only six fit under the 12-macro limit.
    for (int i = 6; i < 14; ++i) {
        m.view.nameText = u"m" + formatDecimal(i);
        m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    }
    EXPECT_EQ(m.macros.macroCount, 12); // no 13th
    EXPECT_EQ(names().size(), 12u);
}

TEST_F(MacroPanelTest, ApplyClampsTheRepeatCountAndSaves) {
    // Apply saves into the user macro file, so that file is pointed into the test directory first.
    m.files.setUserMacroPath(dir / "Macro_EN.dat");
    struct Case {
        std::u16string typed;
        std::uint16_t stored;
        std::u16string shown;
    };
    // Anything below 1, empty or without digits stores 1 and rewrites the box to 1. Values above
    // 65535 are held at 65535. A valid value, such as 42 typed after spaces, is stored while the
    // box keeps the text as typed.
    const Case cases[] = {
        {u"0", 1, u"1"},
        {u"", 1, u"1"},
        {u"abc", 1, u"1"},
        {u"-3", 1, u"1"},
        {u"  42", 42, u"  42"},
        {u"65535", 65535, u"65535"},
        {u"65536", 65535, u"65535"},
        {u"99999999999", 65535, u"65535"},
    };
    for (const Case& c : cases) {
        m.view.repeatText = c.typed;
        // Apply acts on the current macro, slot 2, which was selected on entering the panel.
        m.panel.onAdvancedCell(advanced_cells::kApplyCell);
        EXPECT_EQ(slot(2).repeatCount, c.stored) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(m.view.repeatText, c.shown);
    }
    // A separate MacroSet and MacroFiles read the file back, so the check sees what reached the
    // disk rather than the panel's memory.
    MacroSet saved;
    MacroFiles files(ini, messages, saved);
    files.readMacroFile(dir / "Macro_EN.dat");
    EXPECT_EQ(saved.macroCount, 3);
    EXPECT_EQ(saved.slots[2].repeatCount, 65535);
}

TEST_F(MacroPanelTest, RepeatAndHoldSwitches) {
    m.panel.onMacroListRowClicked(0); // repeat on, 5 passes
    // The cell reads as pressed while repeat is on.
    EXPECT_TRUE(m.panel.advancedCellPressed(advanced_cells::kRepeatCell));
    m.panel.onAdvancedCell(advanced_cells::kRepeatCell);
    EXPECT_EQ(slot(0).repeatEnabled, 0);
    // Turning repeat off keeps the stored count of 5; only the box changes, to 1 and disabled.
    EXPECT_EQ(slot(0).repeatCount, 5);
    EXPECT_EQ(m.view.repeatText, u"1");
    EXPECT_FALSE(m.view.repeatBoxEnabled);
    EXPECT_FALSE(m.panel.advancedCellPressed(advanced_cells::kRepeatCell));
    const int invalidations = window.invalidations;
    m.panel.onAdvancedCell(advanced_cells::kRepeatCell);
    EXPECT_EQ(slot(0).repeatEnabled, 1);
    // Turning repeat back on shows the kept 5 again and redraws the window.
    EXPECT_EQ(m.view.repeatText, u"5");
    EXPECT_TRUE(m.view.repeatBoxEnabled);
    EXPECT_GT(window.invalidations, invalidations);

    EXPECT_FALSE(m.panel.advancedCellPressed(advanced_cells::kHoldToRepeatCell));
    m.panel.onAdvancedCell(advanced_cells::kHoldToRepeatCell);
    // The hold switch lives in the settings, not in the macro: switching it from off to on sets
    // macroMode2 to 1.
    EXPECT_EQ(state.settings.macroMode2, 1);
    EXPECT_TRUE(m.panel.advancedCellPressed(advanced_cells::kHoldToRepeatCell));
    state.settings.macroMode2 = 5; // a hand-edited config.ini: not 0 counts as on
    m.panel.onAdvancedCell(advanced_cells::kHoldToRepeatCell);
    EXPECT_EQ(state.settings.macroMode2, 0);
    // The Apply cell has no caption of its own.
    EXPECT_FALSE(m.panel.advancedCellCaption(advanced_cells::kApplyCell).has_value());
}

} // namespace
} // namespace zeb
