// The macro record and its byte layout, names that do not fit, the key names and the rows of a macro,
// and the executor's copy of a slot taken while the window thread edits.

#include "core/macros/key_names.h"
#include "core/macros/macro_model.h"
#include "core/ui/cell_ids.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zeb {
namespace {

using test::makeRecord;

TEST(MacroRecordTest, BytesFollowTheFileLayoutAndReadBack) {
    MacroRecord r = makeRecord(u"Aé", {{65, Down, 0x1234}, {242, Up, 30}}, 1, 0xABCD);
    r.events[254] = {0xFE, 7};
    r.delayAfter[254] = 0xFFEE;
    const MacroRecordBytes bytes = encodeMacroRecord(r);
    EXPECT_EQ(bytes[0], 65);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0xE9);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[40], 1);    // repeatEnabled
    EXPECT_EQ(bytes[41], 0xCD); // repeatCount, low byte first
    EXPECT_EQ(bytes[42], 0xAB);
    EXPECT_EQ(bytes[43], 2); // eventCount
    EXPECT_EQ(
        (std::array<int, 8>{bytes[44], bytes[45], bytes[46], bytes[47], bytes[48], bytes[49], bytes[50], bytes[51]}),
        (std::array<int, 8>{65, 1, 0x34, 0x12, 242, 2, 30, 0}));
    EXPECT_EQ(bytes[1060], 0xFE); // event 254 is the last of 1064 bytes
    EXPECT_EQ(bytes[1061], 7);
    EXPECT_EQ(bytes[1062], 0xEE);
    EXPECT_EQ(bytes[1063], 0xFF);
    EXPECT_EQ(decodeMacroRecord(bytes), r);
}

TEST(MacroRecordTest, LongNamesAreCutAndNeverReachOtherFields) {
    struct Case {
        std::u16string typed;
        std::u16string stored;
    };
    const std::u16string nineteen = u"ABCDEFGHIJKLMNOPQRS";
    const Case cases[] = {
        {u"", u""},
        {nineteen, nineteen},
        {nineteen + u"TUVWXYZ", nineteen},
        {u"宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏", u"宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏宏"},
        // An emoji (two code units) across the cut is dropped whole rather than split.
        {u"ABCDEFGHIJKLMNOPQR\U0001F600X", u"ABCDEFGHIJKLMNOPQR"},
        {u"ABCDEFGHIJKLMNOPQ\U0001F600X", u"ABCDEFGHIJKLMNOPQ\U0001F600"},
        {std::u16string(u"ab\0cd", 5), u"ab"},
    };
    for (const Case& c : cases) {
        MacroRecord r = makeRecord(u"", {{65, Down, 7}}, 1, 9);
        setMacroName(r, c.typed);
        EXPECT_EQ(macroName(r), c.stored);
        EXPECT_EQ(fitMacroName(c.typed), c.stored);
        EXPECT_EQ(r.repeatEnabled, 1);
        EXPECT_EQ(r.repeatCount, 9);
        EXPECT_EQ(r.event(0), (MacroEvent{65, Down, 7}));
    }
}

TEST(MacroRecordTest, NameKeepsTheUnitsAfterItsTerminatorAndStopsAtTwentyUnits) {
    MacroRecord r;
    setMacroName(r, u"LongerName");
    setMacroName(r, u"Abc");
    EXPECT_EQ(macroName(r), u"Abc");
    EXPECT_EQ(r.name[4], u'e'); // as in memory, so a file written again is byte for byte the same
    r.name.fill(u'x');          // a file can hold a name without terminator
    EXPECT_EQ(macroName(r), std::u16string(20, u'x'));
}

TEST(MacroSetTest, ReadsOutsideTheSlotsGiveNothing) {
    MacroSet set;
    set.slots[11] = makeRecord(u"last", {});
    set.slots[5] = makeRecord(u"beyond", {{65, Down, 1}});
    set.macroCount = 2;
    EXPECT_EQ(set.nameOf(11), u"last");
    EXPECT_EQ(set.nameOf(5), u"beyond"); // a slot past the count still shows what it holds
    EXPECT_EQ(set.nameOf(12), u"");      // function code 53
    EXPECT_EQ(set.nameOf(-1), u"");
    EXPECT_EQ(set.nameOf(1000), u"");
    EXPECT_TRUE(set.playbackCopy(1).has_value());
    EXPECT_FALSE(set.playbackCopy(2).has_value()); // code 41 + i with i >= macroCount plays nothing
    EXPECT_FALSE(set.playbackCopy(-1).has_value());
    set.macroCount = 99; // never past slot 11, whatever the count says
    EXPECT_TRUE(set.playbackCopy(11).has_value());
    EXPECT_FALSE(set.playbackCopy(12).has_value());
}

TEST(KeyNameTest, NamesInBothLanguages) {
    struct Case {
        int key;
        std::u16string english;
        std::u16string chinese;
    };
    const Case cases[] = {
        {65, u"A", u"A"},
        {90, u"Z", u"Z"},
        {48, u"0", u"0"},
        {57, u"9", u"9"},
        {0, u"Not Available", u"不可录制"},
        {58, u"Not Available", u"不可录制"},
        {97 - 32, u"A", u"A"},
        {255, u"Not Available", u"不可录制"},
        {8, u"BACK", u"BACK"},
        {27, u"ESCAPE", u"ESCAPE"},
        {96, u"NUMPAD0", u"NUMPAD0"},
        {105, u"NUMPAD9", u"NUMPAD9"},
        {112, u"F1", u"F1"},
        {135, u"F24", u"F24"},
        {136, u"Not Available", u"不可录制"},
        {164, u"LMENU", u"LMENU"},
        {220, u"\\|", u"\\|"},
        {222, u" ' ", u" ' "},
        {240, u"Left_Key", u"Left_Key"},
        {242, u"Middle_Key", u"Middle_Key"},
        {243, u"Not Available", u"不可录制"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyName(static_cast<std::uint8_t>(c.key), 1), c.english) << c.key;
        EXPECT_EQ(keyName(static_cast<std::uint8_t>(c.key), 2), c.english) << c.key; // any non-zero is English
        EXPECT_EQ(keyName(static_cast<std::uint8_t>(c.key), 0), c.chinese) << c.key;
    }
}

TEST(KeyNameTest, TableHasOneRowPerCodeAndNoLetterOrDigit) {
    std::array<int, 256> seen{};
    for (const KeyNameEntry& entry : KeyNameTable) {
        EXPECT_EQ(++seen[entry.key], 1) << int(entry.key);
        EXPECT_FALSE(entry.key >= '0' && entry.key <= '9');
        EXPECT_FALSE(entry.key >= 'A' && entry.key <= 'Z');
        EXPECT_FALSE(entry.name.empty());
    }
}

TEST(RowTextsTest, EventsAndThePausesBetweenThem) {
    EXPECT_TRUE(rowTexts(makeRecord(u"", {}), 1).empty());
    EXPECT_EQ(rowTexts(makeRecord(u"", {{65, Down, 120}}), 1), std::vector<std::u16string>{u"A[↓]"});
    EXPECT_EQ(rowTexts(makeRecord(u"", {{65, Down, 120}, {65, Up, 30}}), 1),
              (std::vector<std::u16string>{u"A[↓]", u"    120ms", u"A[↑]"}));
    // Other kinds show the name alone; pauses of 0 and 65535; the pause after the last event has no row.
    EXPECT_EQ(rowTexts(makeRecord(u"", {{240, 0, 0}, {13, 3, 65535}, {200, Up, 5}}), 0),
              (std::vector<std::u16string>{u"Left_Key", u"    0ms", u"RETURN", u"    65535ms", u"不可录制[↑]"}));
    MacroRecord full;
    full.eventCount = 255;
    EXPECT_EQ(rowTexts(full, 1).size(), 509u);
    EXPECT_EQ(eventOfRow(0), 0);
    EXPECT_EQ(eventOfRow(1), 0);
    EXPECT_EQ(eventOfRow(2), 1);
    EXPECT_EQ(eventOfRow(508), 254);
}

// The executor copies a slot for playback while the window thread records, inserts and deletes events:
// every copy is a whole macro as some edit left it (ThreadSanitizer checks the locking itself).
class MacroSetThreads : public test::MacroFixture {};

TEST_F(MacroSetThreads, PlaybackCopiesAreWholeWhileTheWindowThreadEdits) {
    setMacros({makeRecord(u"m", {{65, Down, 30}, {65, Up, 30}})});
    enterPanel(0);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> copies{0};
    std::thread executor([&] {
        while (!done) {
            if (const auto copy = m.macros.playbackCopy(0)) {
                ++copies;
                copies.notify_all();
                for (int k = 0; k < copy->eventCount; ++k)
                    if (copy->event(k).kind != Down && copy->event(k).kind != Up)
                        ++torn;
            }
        }
    });
    // The edits start once the executor is copying, however the threads are scheduled.
    copies.wait(0);
    for (int round = 0; round < 20; ++round) {
        m.panel.onAdvancedCell(advanced_cells::kRecordCell);
        for (std::uint32_t key = 65; key < 65 + 20; ++key) {
            m.recorder.recordKeyMessage({kKeyDownMessage, key});
            m.recorder.recordKeyMessage({kKeyUpMessage, key});
        }
        m.panel.onAdvancedCell(advanced_cells::kRecordCell);
        ASSERT_TRUE(rightClickRow(0));
        for (int i = 0; i < 30; ++i)
            m.eventList.insertEvent(InsertPlace::After, kLeftButtonKey, Down);
        for (int i = 0; i < 50; ++i)
            m.eventList.deleteEvent();
    }
    done = true;
    executor.join();
    EXPECT_GT(copies, 0);
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace zeb
