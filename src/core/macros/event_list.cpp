/*
 * Keeps the advanced page's event list in step with the macro set. showMacro rebuilds a slot's
 * rows through appendEventRows, and the right-click records which row, event and macro the
 * context-menu commands act on. Those commands change the record under the macro set's mutex and
 * then show the macro again. Rows alternate event and pause, so the event behind a row is row / 2
 * and odd rows are pauses. Editing uses the view's single RowEdit: endEdit writes the kept text
 * into its row, and onEditingOver turns that row's text into the stored pause.
 */
#include "core/macros/event_list.h"

#include "core/app/sinks.h"
#include "core/macros/key_names.h"
#include "core/macros/macro_recorder.h"
#include "core/text/decimal.h"

#include <algorithm>

namespace zeb {

// Only the text before the first "ms" counts: "120ms" gives 120, "70000" gives 65535 and a
// negative figure gives 0.
std::uint16_t parsePauseText(std::u16string_view text) {
    if (const auto ms = text.find(u"ms"); ms != std::u16string_view::npos)
        text = text.substr(0, ms);
    // Nothing bounds what the user types; a pause is 16 bits, so clamp rather than wrap.
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(wtoi(text), 0, 65535));
}

void EventList::clearRows() {
    view_.downRows = 0;
    view_.upRows = 0;
    view_.eventList.clear();
}

// Rows are cleared first, so an invalid slot or an empty record leaves an empty list.
void EventList::showMacro(int m) {
    clearRows();
    if (!isMacroSlot(m))
        return;
    const MacroRecord& record = macros_.slots[static_cast<std::size_t>(m)];
    if (record.eventCount == 0)
        return;
    for (int k = 0; k < record.eventCount; ++k)
        appendEventRows(m, k);
    if (record.repeatEnabled == 1) {
        view_.repeatText = formatDecimal(record.repeatCount);
        view_.repeatBoxEnabled = true;
    } else {
        view_.showRepeatOff();
    }
}

void EventList::appendEventRows(int m, int k) {
    if (!isMacroSlot(m) || k < 0 || k >= kMacroMaxEvents)
        return;
    const MacroRecord& record = macros_.slots[static_cast<std::size_t>(m)];
    auto& rows = view_.eventList.rows;
    // Each event after the first is preceded by the pause stored after the previous event, which
    // keeps event k on row 2k.
    if (k > 0)
        rows.push_back(pauseRowText(record.delayAfter[static_cast<std::size_t>(k - 1)]));
    const MacroKeyKind event = record.events[static_cast<std::size_t>(k)];
    rows.push_back(eventRowText(event, state_.language));
    if (event.kind == MacroEventKind::Down)
        ++view_.downRows;
    else if (event.kind == MacroEventKind::Up)
        ++view_.upRows;
    window_.invalidateMainWindow(); // cells 38 and 39 show the counters
    // While recording, the newest row stays selected; otherwise the row chosen by the last
    // right-click, insert or delete is selected again.
    view_.eventList.select(recorder_.recording ? view_.eventList.rowCount() - 1 : view_.selectedRow);
}

bool EventList::onRightClick(const EventListClick& click) {
    if (recorder_.recording)
        return false;
    // 64-bit so that a far-off cursor cannot overflow; a row past the end leaves no row selected.
    const std::int64_t h = click.rowHeight;
    // Rows scrolled past plus the click's offset from the top, in row heights: height 16,
    // scrollTop 3 and a cursor 40 px below the top give (48 + 40) / 16 = 5. A zero height gives
    // row 0.
    const std::int64_t row = h != 0 ? (h * click.scrollTop + click.cursorY - click.top) / h : 0;
    view_.selectedRow = static_cast<int>(std::clamp<std::int64_t>(row, INT32_MIN, INT32_MAX));
    view_.eventList.select(view_.selectedRow);
    view_.contextRowCount = view_.eventList.rowCount();

    const bool inside = click.cursorX >= click.left && click.cursorX < click.right && click.cursorY >= click.top &&
                        click.cursorY < click.bottom;
    // The menu needs a click inside the list, on an existing row or anywhere in an empty list,
    // which lets insertEvent add a first event.
    const bool opens = inside && (view_.selectedRow < view_.contextRowCount || view_.contextRowCount == 0);

    // The context menu is modal, so the selections read here are those in effect when it closes.
    view_.contextEvent = view_.eventList.selected / 2;
    // Capped at the last slot; commandsAllowed checks this value before any command uses it.
    view_.contextMacro = std::min(view_.macroList.selected, kMacroSlots - 1);
    return opens;
}

bool EventList::commandsAllowed() const {
    return !recorder_.recording && view_.macroList.hasSelection() && isMacroSlot(view_.contextMacro) &&
           view_.contextMacro < macros_.macroCount && view_.contextEvent >= 0;
}

void EventList::insertEvent(InsertPlace place, std::uint8_t key, MacroEventKind kind) {
    if (!commandsAllowed())
        return;
    const bool listEmpty = view_.eventList.rowCount() == 0;
    MacroRecord& record = macros_.slots[static_cast<std::size_t>(view_.contextMacro)];
    const int count = record.eventCount;
    // Before puts the new event at the clicked event and After puts it behind: clicking event 2 of
    // 5 gives 2 or 3. After in an empty list gives 0.
    int position = place == InsertPlace::Before ? view_.contextEvent : (listEmpty ? 0 : view_.contextEvent + 1);
    // The list may show another macro than the one selected; never insert past this macro's end.
    position = std::clamp(position, 0, count);

    // A full macro gets the overflow message and no change, but it is still shown again below.
    if (count >= kMaxEventsForInsert) {
        messages_.showMessage(kOverflowText);
    } else {
        std::scoped_lock lock(macros_.mutex);
        record.eventCount = static_cast<std::uint8_t>(count + 1);
        // Events from position onward move up one place, starting at the end so none is
        // overwritten; the new event gets the default pause.
        for (int i = count; i > position; --i)
            record.setEvent(i, record.event(i - 1));
        record.setEvent(position, {key, kind, kDefaultEventPause});
        // The selection moves down one event pair, that is, two rows.
        view_.selectedRow += 2;
    }
    // In an empty list the first event's row is row 0, whatever the +2 above gave.
    if (place == InsertPlace::After && listEmpty)
        view_.selectedRow = 0;
    showMacro(view_.contextMacro);
}

void EventList::deleteEvent() {
    if (!commandsAllowed())
        return;
    MacroRecord& record = macros_.slots[static_cast<std::size_t>(view_.contextMacro)];
    {
        std::scoped_lock lock(macros_.mutex);
        // A record with no events stays at zero. Later events move down one place; the old last
        // slot is kept but lies past the new count.
        const int n = record.eventCount > 0 ? record.eventCount - 1 : 0;
        record.eventCount = static_cast<std::uint8_t>(n);
        for (int i = view_.contextEvent + 1; i <= n; ++i)
            record.setEvent(i - 1, record.event(i));
    }
    // The selection goes back one pair, never below 0: rows 0..2 give 0 and row 5 gives 3.
    view_.selectedRow = view_.selectedRow < 3 ? 0 : view_.selectedRow - 2;
    showMacro(view_.contextMacro);
}

void EventList::modifyDelay() {
    if (!commandsAllowed())
        return;
    // Only odd rows are pauses, so a right-click on an event row opens no edit box.
    if (view_.contextRowCount != 0 && view_.selectedRow % 2 != 0)
        beginEdit();
}

void EventList::beginEdit() {
    // Closing the open edit first, keeping its text, stores its pause before the new edit starts.
    if (view_.rowEdit)
        endEdit(true);
    const int row = view_.eventList.selected;
    if (!view_.eventList.hasSelection())
        return;
    view_.rowEdit = RowEdit{row, view_.eventList.rows[static_cast<std::size_t>(row)]};
}

void EventList::endEdit(bool keep) {
    if (!view_.rowEdit)
        return;
    // The edit is taken out and reset before the row is touched, so onEditingOver and any later
    // call find no edit open.
    const RowEdit edit = std::move(*view_.rowEdit);
    view_.rowEdit.reset();
    auto& rows = view_.eventList.rows;
    // The text is written back only if it is kept, its row still exists and the text changed; the
    // pause is read again in every case.
    if (keep && edit.row >= 0 && edit.row < view_.eventList.rowCount() &&
        rows[static_cast<std::size_t>(edit.row)] != edit.text) {
        rows[static_cast<std::size_t>(edit.row)] = edit.text;
        view_.eventList.select(edit.row);
    }
    onEditingOver();
}

void EventList::onEditingOver() {
    if (recorder_.recording || !isMacroSlot(view_.contextMacro))
        return;
    // selectedRow, contextEvent and contextMacro come from the last right-click, so pause row 2k+1
    // stores into delayAfter[k] of that macro.
    const int row = view_.selectedRow;
    // Only a pause row holds a pause; an event row's text ("A[↓]") must not be read as one.
    if (row >= 0 && row < view_.eventList.rowCount() && row % 2 != 0 && view_.contextEvent >= 0 &&
        view_.contextEvent < kMacroMaxEvents) {
        const std::uint16_t pause = parsePauseText(view_.eventList.rows[static_cast<std::size_t>(row)]);
        std::scoped_lock lock(macros_.mutex);
        macros_.slots[static_cast<std::size_t>(view_.contextMacro)]
            .delayAfter[static_cast<std::size_t>(view_.contextEvent)] = pause;
    }
    // Redrawn from the record, so the row shows the clamped number in standard form: "70000ms"
    // becomes "    65535ms".
    showMacro(view_.contextMacro);
}

} // namespace zeb
