// The recorder: key-message sequences and the events they leave in the macro, the limits, the pauses
// measured between events, and what starting and stopping do to the macro and the panel.

#include "core/macros/key_names.h"
#include "core/ui/cell_ids.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

using test::makeRecord;

constexpr std::uint32_t KD = kKeyDownMessage, KU = kKeyUpMessage, SD = kSysKeyDownMessage, SU = kSysKeyUpMessage;

struct Timed {
    std::uint32_t id;
    std::uint32_t key;
    std::int64_t at; // ms on the test clock
};

class MacroRecorderTest : public test::MacroFixture {
protected:
    MacroRecorderTest() {
        setMacros({makeRecord(u"first", {}), makeRecord(u"target", {{70, Down, 9}, {70, Up, 9}}, 1, 7)});
        enterPanel(1);
    }

    std::vector<MacroEvent> record(const std::vector<Timed>& messages) {
        m.panel.onAdvancedCell(advanced_cells::kRecordCell);
        for (const Timed& t : messages) {
            clock.now = t.at;
            m.recorder.recordKeyMessage({t.id, t.key});
        }
        m.panel.onAdvancedCell(advanced_cells::kRecordCell);
        std::vector<MacroEvent> events;
        for (int k = 0; k < slot(1).eventCount; ++k)
            events.push_back(slot(1).event(k));
        return events;
    }
};

TEST_F(MacroRecorderTest, SequencesGiveTheseEvents) {
    struct Case {
        const char* what;
        std::vector<Timed> messages;
        std::vector<MacroEvent> events;
    };
    const Case cases[] = {
        {"a held key repeats: one press, its release",
         {{KD, 65, 100}, {KD, 65, 600}, {KD, 65, 630}, {KD, 65, 660}, {KU, 65, 900}},
         {{65, Down, 800}, {65, Up, 30}}},
        {"overlapping keys",
         {{KD, 65, 0}, {KD, 66, 50}, {KU, 66, 120}, {KU, 65, 200}},
         {{65, Down, 50}, {66, Down, 70}, {66, Up, 80}, {65, Up, 30}}},
        {"a key pressed before the recording: its release is dropped",
         {{KU, 66, 0}, {KD, 65, 10}, {KU, 65, 20}},
         {{65, Down, 10}, {65, Up, 30}}},
        {"Alt combinations arrive as system messages",
         {{SD, 164, 0}, {SD, 115, 40}, {SU, 115, 80}, {KU, 164, 120}},
         {{164, Down, 40}, {115, Down, 40}, {115, Up, 40}, {164, Up, 30}}},
        {"Escape and Return are keys like any other",
         {{KD, 27, 0}, {KU, 27, 10}, {KD, 13, 20}, {KU, 13, 30}},
         {{27, Down, 10}, {27, Up, 10}, {13, Down, 10}, {13, Up, 30}}},
        {"one event keeps a pause of 0", {{KD, 65, 500}}, {{65, Down, 0}}},
        {"pauses above 65535 ms are clamped", {{KD, 65, 0}, {KU, 65, 70000}}, {{65, Down, 65535}, {65, Up, 30}}},
        {"other messages are not keystrokes", {{0x0102, 65, 0}, {0x0200, 65, 5}, {KD, 65, 10}}, {{65, Down, 0}}},
        {"only the low 8 bits are the key, but the release must match the message",
         {{KD, 0x141, 0}, {KU, 0x141, 10}, {KU, 0x41, 20}},
         {{0x41, Down, 20}, {0x41, Up, 30}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        // The last message is remembered from one recording to the next; start each case afresh.
        m.recorderState.lastKeyMessage = {};
        EXPECT_EQ(record(c.messages), c.events) << c.what;
        EXPECT_EQ(m.view.eventList.rows, rowTexts(slot(1), 1)) << c.what;
    }
}

TEST_F(MacroRecorderTest, TenthHeldKeyIsDroppedWithItsRelease) {
    std::vector<Timed> messages;
    for (std::uint32_t key = 65; key < 75; ++key)
        messages.push_back({KD, key, 0});
    for (std::uint32_t key = 65; key < 75; ++key)
        messages.push_back({KU, key, 0});
    const std::vector<MacroEvent> events = record(messages);
    ASSERT_EQ(events.size(), 18u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(events[static_cast<std::size_t>(i)].key, 65 + i);
        EXPECT_EQ(events[static_cast<std::size_t>(i)].kind, Down);
        EXPECT_EQ(events[static_cast<std::size_t>(9 + i)].key, 65 + i);
        EXPECT_EQ(events[static_cast<std::size_t>(9 + i)].kind, Up);
    }
    // Once a key is released there is room again.
    EXPECT_EQ(record({{KD, 65, 0}, {KD, 66, 0}, {KU, 65, 0}, {KD, 67, 0}}).size(), 4u);
}

TEST_F(MacroRecorderTest, PressesStopAt108AndEventsAt216) {
    std::vector<Timed> messages;
    for (int i = 0; i < 107; ++i) { // 214 events, 107 presses
        const std::uint32_t key = 65 + static_cast<std::uint32_t>(i % 26);
        messages.push_back({KD, key, 0});
        messages.push_back({KU, key, 0});
    }
    messages.push_back({KD, 48, 0}); // the 108th press
    messages.push_back({KD, 49, 0}); // the 109th: dropped
    messages.push_back({KU, 48, 0}); // a release of a held key is still recorded: event 216
    messages.push_back({KU, 49, 0}); // its press was dropped
    messages.push_back({KD, 50, 0});
    const std::vector<MacroEvent> events = record(messages);
    ASSERT_EQ(events.size(), 216u);
    EXPECT_EQ(events[214], (MacroEvent{48, Down, 0}));
    EXPECT_EQ(events[215], (MacroEvent{48, Up, 30}));
    EXPECT_EQ(m.view.downRows, 108);
    EXPECT_EQ(m.view.upRows, 108);

    // Every recorded release has its recorded press, so 108 presses are at most 216 events.
}

TEST_F(MacroRecorderTest, PauseIsMeasuredAcrossMidnightOnATimeOfDayClock) {
    struct Case {
        std::int64_t previous;
        std::int64_t now;
        std::int64_t elapsed;
    };
    const Case cases[] = {
        {1000, 1120, 120},     {0, 65535, 65535}, {0, 65536, 65535},  {86399990, 10, 20},
        {86300000, 50, 65535}, {5000, 5000, 0},   {1000, 999, 65535}, // a clock a moment behind is a day ahead: clamped
    };
    for (const Case& c : cases) {
        m.recorderState.previousStamp = c.previous;
        clock.now = c.now;
        EXPECT_EQ(m.recorder.elapsedSincePrevious(), c.elapsed) << c.previous << " " << c.now;
        EXPECT_EQ(m.recorderState.previousStamp, c.now);
    }
}

TEST_F(MacroRecorderTest, StartClearsTheSelectedMacroAndStopEndsTheCapture) {
    m.view.nameText = u"typed"; // the name comes from the list row, not the name box
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kRecordCell), u"Record");
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_TRUE(m.recorderState.recording);
    EXPECT_TRUE(capture.capturing);
    EXPECT_EQ(m.recorderState.targetMacro, 1);
    EXPECT_EQ(m.macros.currentMacro, 1);
    MacroRecord blank;
    setMacroName(blank, u"target");
    blank.repeatCount = 1;
    EXPECT_EQ(slot(1), blank);
    EXPECT_EQ(m.view.repeatText, u"1");
    EXPECT_FALSE(m.view.repeatBoxEnabled);
    EXPECT_TRUE(m.view.eventList.rows.empty());
    EXPECT_EQ(m.view.focusRequest, MacroControl::EventList);
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kRecordCell), u"Stop");
    EXPECT_TRUE(m.panel.advancedCellPressed(advanced_cells::kRecordCell));

    m.recorder.recordKeyMessage({KD, 65});
    m.recorder.recordKeyMessage({KD, 66});
    EXPECT_EQ(slot(1).eventCount, 0); // the count is set when the recording stops
    EXPECT_EQ(m.view.eventList.rows, (std::vector<std::u16string>{u"A[↓]", u"    0ms", u"B[↓]"}));
    EXPECT_EQ(m.view.eventList.selected, 2); // the newest row
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kDownCountCell), u"2[↓]");
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kUpCountCell), u"0[↑]");

    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_FALSE(m.recorderState.recording);
    EXPECT_FALSE(capture.capturing);
    EXPECT_EQ(capture.stops, 1);
    EXPECT_EQ(slot(1).eventCount, 2); // keys still held get no release
    EXPECT_FALSE(m.panel.advancedCellPressed(advanced_cells::kRecordCell));
    m.recorder.recordKeyMessage({KU, 66}); // idle: ignored
    EXPECT_EQ(m.view.eventList.rowCount(), 3);

    state.language = 0;
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kRecordCell), u"录制");
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kRecordCell), u"停止");
    EXPECT_EQ(capture.starts, 2);
}

TEST_F(MacroRecorderTest, RecordingNeedsAMacroAndBlocksTheEditors) {
    m.view.macroList.select(-1); // no selected row: the first macro is the target
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_EQ(m.recorderState.targetMacro, 0);
    m.recorder.recordKeyMessage({KD, 65});
    EXPECT_FALSE(rightClickRow(0)); // no context menu while recording
    m.view.macroList.select(0);
    m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
    EXPECT_EQ(m.macros.macroCount, 2);
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);

    setMacros({});
    m.panel.refreshMacroList();
    m.panel.onAdvancedCell(advanced_cells::kRecordCell); // an empty macro list: stays a record cell
    EXPECT_FALSE(m.recorderState.recording);
    EXPECT_EQ(capture.starts, 1);
}

TEST_F(MacroRecorderTest, TheLastMessageIsRememberedFromOneRecordingToTheNext) {
    // Stopped while A was held: a new recording that begins with A's auto-repeat does not record it.
    record({{KD, 65, 0}});
    EXPECT_EQ(record({{KD, 65, 10}, {KD, 66, 20}, {KU, 66, 30}}),
              (std::vector<MacroEvent>{{66, Down, 10}, {66, Up, 30}}));
}

} // namespace
} // namespace zeb
