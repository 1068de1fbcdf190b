#pragma once

// Names of the keys and mouse buttons a macro holds, and the rows in which a macro is shown: event k is
// row 2k, the pause after event k is row 2k+1 (the pause after the last event has no row).

#include "core/macros/macro_model.h"
#include "core/settings/app_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

struct KeyNameEntry {
    std::uint8_t key;
    std::u16string_view name;
};

// The named keys besides letters and digits; the same in both languages.
extern const std::array<KeyNameEntry, 100> KeyNameTable;

// A letter for 65..90, a digit for 48..57, a name from KeyNameTable, else "Not Available" / "不可录制".
std::u16string keyName(std::uint8_t key, Language language);

// The text of a pause row: four blanks, the pause and "ms".
std::u16string pauseRowText(std::uint16_t delay);
// The text of an event row: the key name and "[↓]" for Down, "[↑]" for Up, nothing for other kinds.
std::u16string eventRowText(const MacroKeyKind& event, Language language);

// Every row of a record: 2 * eventCount - 1 rows, none for an empty record.
std::vector<std::u16string> rowTexts(const MacroRecord& record, Language language);

// The event of row r: that event on an event row, the event before the pause on a pause row.
constexpr int eventOfRow(int row) {
    return row / 2;
}

} // namespace zeb
