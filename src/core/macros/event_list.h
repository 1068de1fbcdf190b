#pragma once

// The event list of the advanced page: the rows of one macro, its context menu (insert a mouse-button
// event before or after, change a pause, delete an event) and its in-place edit box. Window thread only.

#include "core/macros/macro_model.h"
#include "core/macros/macro_view.h"
#include "core/settings/app_state.h"

#include <cstdint>

namespace zeb {

class MessageSink;
class WindowSink;
struct RecorderState;

inline constexpr std::u16string_view kOverflowText = u"Overflow!!!";
// Insertion refuses a macro that already holds this many events.
inline constexpr int kMaxEventsForInsert = 254;

// Where the right button was released, in screen pixels, with the event list's client rectangle (left and
// top edges inside, right and bottom outside), its row height and the first row shown (scroll position).
struct EventListClick {
    int cursorX = 0;
    int cursorY = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int rowHeight = 0;
    int scrollTop = 0;
};

enum class InsertPlace : std::uint8_t { Before, After };

class EventList {
public:
    EventList(AppState& state, MacroSet& macros, MacroPanelView& view, const RecorderState& recorder,
              MessageSink& messages, WindowSink& window)
        : state_(state), macros_(macros), view_(view), recorder_(recorder), messages_(messages), window_(window) {}

    // Shows slot m: its rows, and in the repeat box its count (enabled) when repeat is on, else "1"
    // (disabled). An empty macro leaves the repeat box as it was.
    void showMacro(int m);
    // Adds the rows of event k of slot m (the pause before it, then the event) and selects the newest row
    // while recording, else selectedRow.
    void appendEventRows(int m, int k);
    // Removes every row and resets the Down/Up counters.
    void clearRows();

    // The right-click: sets selectedRow, contextRowCount, contextEvent and contextMacro and returns whether
    // the context menu opens. Does nothing and returns false while a recording runs.
    bool onRightClick(const EventListClick& click);

    // The context-menu commands; each does nothing while recording or when no macro is selected.
    void insertEvent(InsertPlace place, std::uint8_t key, MacroEventKind kind);
    void deleteEvent();
    // "Modify Delay": opens the edit box on the selected row when the right-click was on a pause row.
    void modifyDelay();

    // The in-place edit box. beginEdit opens it on the list's selected row; an edit box already open is
    // closed first, keeping its text, so there is never more than one. endEdit closes it (keeping or
    // dropping the typed text) and then stores the pause the row shows.
    void beginEdit();
    void endEdit(bool keep);
    // The list reports that editing is over: the pause of the edited row is taken from its text.
    void onEditingOver();

private:
    bool commandsAllowed() const;

    AppState& state_;
    MacroSet& macros_;
    MacroPanelView& view_;
    const RecorderState& recorder_;
    MessageSink& messages_;
    WindowSink& window_;
};

// A pause typed into the edit box: the text before "ms", read as a decimal number, kept in 0..65535.
std::uint16_t parsePauseText(std::u16string_view text);

} // namespace zeb
