#pragma once

// The four child controls of the advanced page: the repeat box, the name box, the macro list and the
// event list. They exist only while the page is shown. They mirror the MacroPanelView of the macros and
// write back only what the user does to them: text typed into the name, repeat and row edit boxes, a row
// chosen in either list; a macro-list choice and the end of a row edit go on to the panel and the event
// list, after which the controls show the view again. Window thread only.
//
// What the main window owes these controls:
//  - createMacroControls/destroyMacroControls call create()/destroy();
//  - after the core has changed the view outside these controls (refreshMacroList after create(), an
//    advanced cell, a recorded key, a language switch, a macro file read) it calls syncFromView(); doing
//    so after every handled event is fine, since an unchanged view changes nothing on screen;
//  - its pre-filter calls onRightButtonUp() for every right-button release of the window thread while the
//    advanced page is shown and no recording runs (the releases on these controls included, once per
//    release), and then lets the release go on;
//  - its pre-filter consumes the presses of Return and Escape, so that only their releases reach the
//    row edit box.
// The context menu's commands run here, after the menu has closed: this object installs the command
// handler of the context-menu CZebMenu, which must outlive it. A main window that routes those commands
// itself instead passes them to onContextCommand().

#include "core/macros/macro_subsystem.h"
#include "core/settings/app_state.h"
#include "core/skin/skin_layout.h"
#include "gui/macros/editable_list_box.h"

#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace zeb {
class WindowSink;
}

namespace zeb::gui {

class CZebMenu;

class MacroControls {
public:
    MacroControls(QWidget& mainWindow, AppState& state, const SkinLayout& layout, MacroSubsystem& macros,
                  WindowSink& window, CZebMenu& contextMenu);
    ~MacroControls();
    MacroControls(const MacroControls&) = delete;
    MacroControls& operator=(const MacroControls&) = delete;

    // Creates the repeat box, the name box, the macro list and the event list, in this order, as children
    // of the main window at the rectangles of the layout's ControlRects. Does nothing when they exist.
    void create();
    // Destroys them: the repeat box, the name box, the macro list, the event list. A row edit still open
    // ends first and keeps its text, as when the focus leaves it.
    void destroy();
    bool exists() const { return !eventList_.isNull(); }

    // Shows the view: rows, selections, texts, the repeat box's enabled state, the row edit box, the font
    // of the current language, and a pending focus request. Does nothing while the controls do not exist.
    void syncFromView();

    // The right-button release at `globalPos` (screen pixels): updates the event list's context state and
    // opens the context menu of the current language when the release was on a row of the event list (or
    // anywhere on it while it is empty); the chosen command runs once the menu has closed.
    void onRightButtonUp(QPoint globalPos);
    // Runs a command of the context menu (English or Chinese id); false for an id that is none of them.
    bool onContextCommand(int command);

    // The controls, null while they do not exist.
    QLineEdit* repeatCountEdit() const { return repeatCountEdit_; }
    QLineEdit* macroNameEdit() const { return macroNameEdit_; }
    ControlListBox* macroList() const { return macroList_; }
    CEditableListBox* eventList() const { return eventList_; }

private:
    void connectControls();
    void syncOnce();
    void endRowEdit(bool keep);
    void applyFocusRequest();

    QWidget& mainWindow_;
    AppState& state_;
    const SkinLayout& layout_;
    MacroSubsystem& macros_;
    WindowSink& window_;
    CZebMenu& contextMenu_;
    QFont englishFont_;
    QFont chineseFont_;
    std::optional<int> chosenCommand_; // the context menu's command, noted while the menu is open
    bool syncing_ = false;
    bool syncAgain_ = false;

    // Guarded: the main window deletes its children with itself, whichever of the two goes first.
    QPointer<QLineEdit> repeatCountEdit_;
    QPointer<QLineEdit> macroNameEdit_;
    QPointer<ControlListBox> macroList_;
    QPointer<CEditableListBox> eventList_;
    // Owns the connections from the controls, so that none reaches this object once they are destroyed.
    std::unique_ptr<QObject> connections_;
};

} // namespace zeb::gui
