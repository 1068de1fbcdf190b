#pragma once

// The macro panel of the advanced page: the macro list's selection, the advanced cells 0..7 (import,
// export, new, delete, record/stop, apply, repeat switch, hold-to-repeat switch), the captions and pressed
// states the page shows for them, and the moments the macro files are read and written (start-up,
// language switch, restoring the default macros). Window thread only.

#include "core/macros/event_list.h"
#include "core/macros/macro_file.h"
#include "core/macros/macro_model.h"
#include "core/macros/macro_recorder.h"
#include "core/macros/macro_view.h"
#include "core/settings/app_state.h"
#include "core/ui/cell_ids.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zeb {

class MessageSink;
class WindowSink;

// What the window has to do after a click on an advanced cell: cells 0 and 1 need a file dialog
// (kMacroFileFilter; the export dialog adds kMacroFileDefaultExtension and asks before overwriting), whose
// chosen file then goes to importMacros or exportMacros. A cancelled dialog does nothing.
enum class MacroDialog { None, Import, Export };

class MacroPanel {
public:
    MacroPanel(AppState& state, MacroSet& macros, MacroPanelView& view, MacroFiles& files, EventList& eventList,
               MacroRecorder& recorder, WindowSink& window, MessageSink& messages)
        : state_(state), macros_(macros), view_(view), files_(files), eventList_(eventList), recorder_(recorder),
          window_(window), messages_(messages) {}

    // Refills the macro list and shows the current macro (kept within the list).
    void refreshMacroList();
    // The macro list's selection changed: its row becomes the current macro, shown in every control.
    void selectMacro();
    // The user selected `row` of the macro list.
    void onMacroListRowClicked(int row);

    // Cells 0 and 1 end a running recording before their file dialog, which needs the keyboard.
    MacroDialog onAdvancedCell(int cell);
    // The macros of a file that passes checkMacroFile replace the macros (a running recording ends first,
    // as Stop ends it) and are shown; the user macro file is not written. A file that fails changes
    // nothing; the caller tells the user (macroImportRefusedText).
    MacroFileCheck importMacros(const std::filesystem::path& file);
    bool exportMacros(const std::filesystem::path& file);

    // Ends a running recording as the Stop cell does, so its events stay in the macro they were recorded
    // for. Every action that replaces the macros or shows another macro calls it first.
    void endRecording();

    // The user macro file of the language is read at start-up; the event list's selectedRow becomes the
    // last row of the current macro.
    void loadUserMacros();
    // After AppState::language has changed: reads the new language's user macro file, discarding unsaved
    // changes, and refreshes the panel when the advanced page is shown.
    void onLanguageSwitched();
    // The factory reset's macro step: the default macros of the language replace the macros and are saved
    // into the user macro file. Default macros that are missing or fail checkMacroFile are reported and
    // leave the macros and the user macro file as they were; false then.
    bool restoreDefaultMacros();

    // Text for cells 4, 38 and 39 in place of their layout text; none for the other cells.
    std::optional<std::u16string> advancedCellCaption(int cell) const;
    // Cells 4, 6 and 7 are drawn pressed while recording, repeat on, hold-to-repeat on.
    bool advancedCellPressed(int cell) const;

private:
    void newMacro();
    void deleteMacro();
    void apply();
    void switchRepeat();

    AppState& state_;
    MacroSet& macros_;
    MacroPanelView& view_;
    MacroFiles& files_;
    EventList& eventList_;
    MacroRecorder& recorder_;
    WindowSink& window_;
    MessageSink& messages_;
};

} // namespace zeb
