#pragma once

// A plain mirror of the four macro controls of the advanced page (macro list, name box, repeat box, event
// list) and of the event list's in-place edit box. The core changes it; the widgets show it and write
// back only what the user types (nameText, repeatText, rowEdit->text) and a left click in the event list
// (eventList.select); everything else goes through MacroPanel and EventList. Window thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeb {

enum class MacroControl : std::uint8_t { None, MacroList, NameBox, RepeatBox, EventList };

// A list box: its rows in order and its selected row, -1 for none. Selecting a row past the end leaves no
// row selected, as a list box does.
struct ListView {
    std::vector<std::u16string> rows;
    int selected = -1;

    void select(int row) { selected = row >= 0 && row < static_cast<int>(rows.size()) ? row : -1; }
    void clear() {
        rows.clear();
        selected = -1;
    }
    int rowCount() const { return static_cast<int>(rows.size()); }
    bool hasSelection() const { return selected >= 0 && selected < rowCount(); }
};

// The edit box over one row of the event list while a pause is being changed.
struct RowEdit {
    int row = -1;
    std::u16string text; // what the box holds; the widget keeps it up to date as the user types
};

struct MacroPanelView {
    ListView macroList;
    std::u16string nameText;
    std::u16string repeatText;
    bool repeatBoxEnabled = true;
    ListView eventList;
    std::optional<RowEdit> rowEdit;

    // The control that should get the keyboard focus; the widgets apply it and set it back to None.
    MacroControl focusRequest = MacroControl::None;

    // Event rows of kind Down and of kind Up added since the event list was last cleared (cells 38, 39).
    int downRows = 0;
    int upRows = 0;

    // The repeat box of a macro that plays once: "1", disabled.
    void showRepeatOff() {
        repeatText.assign(1, u'1');
        repeatBoxEnabled = false;
    }

    // Editor state of the event list's context menu.
    int selectedRow = 0;     // the row of the last right-click; also set by start-up, insert and delete
    int contextRowCount = 0; // rows of the event list at the last right-click
    int contextMacro = 0;    // macro list row at the last right-click (at most 11), -1 for none
    int contextEvent = 0;    // event list row at the last right-click, halved toward zero
};

} // namespace zeb
