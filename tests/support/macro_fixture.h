#pragma once

// A complete macro subsystem on a temporary folder, with recording sinks and a clock the test moves.

#include "core/macros/macro_subsystem.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb::test {

class FakeClock : public MillisecondClock {
public:
    std::int64_t nowMilliseconds() override { return now; }
    std::int64_t now = 1000;
};

// A record with a name and events given as (key, kind, pause).
inline MacroRecord makeRecord(std::u16string_view name, std::initializer_list<MacroEvent> events,
                              std::uint8_t repeatEnabled = 0, std::uint16_t repeatCount = 1) {
    MacroRecord record;
    setMacroName(record, name);
    record.repeatEnabled = repeatEnabled;
    record.repeatCount = repeatCount;
    int k = 0;
    for (const MacroEvent& e : events)
        record.setEvent(k++, e);
    record.eventCount = static_cast<std::uint8_t>(k);
    return record;
}

class MacroFixture : public ::testing::Test {
protected:
    MacroFixture() {
        state.exeDir = dir.path();
        state.skinsDir = dir.path() / "skins";
        state.configPath = dir.path() / "config.ini";
        state.language = 1;
    }

    // Puts records in slots 0.. and sets the count, as a file read would.
    void setMacros(std::initializer_list<MacroRecord> records) {
        int i = 0;
        for (const MacroRecord& r : records)
            m.macros.slots[static_cast<std::size_t>(i++)] = r;
        m.macros.macroCount = static_cast<std::int16_t>(i);
        m.macros.currentMacro = i > 0 ? i - 1 : 0;
    }
    // The advanced page is entered: the list is filled and the current macro shown.
    void enterPanel(int selectRow = -1) {
        m.panel.refreshMacroList();
        if (selectRow >= 0)
            m.panel.onMacroListRowClicked(selectRow);
    }
    // A right-click on row `row` of an event list with 16-pixel rows at the top of the screen.
    bool rightClickRow(int row) {
        const int h = 16;
        return m.eventList.onRightClick({10, row * h + 3, 0, 0, 200, 20 * h, h, 0});
    }
    const MacroRecord& slot(int i) const { return m.macros.slots[static_cast<std::size_t>(i)]; }
    const std::vector<std::u16string>& eventRows() const { return m.view.eventList.rows; }

    TempDir dir;
    AppState state;
    platform::PrivateProfile ini;
    RecordingMessageSink messages;
    RecordingWindowSink window;
    RecordingKeyCaptureSink capture;
    FakeClock clock;
    MacroSubsystem m{state, ini, messages, window, capture, clock};
};

} // namespace zeb::test
