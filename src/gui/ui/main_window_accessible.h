#pragma once

// The main window for screen readers. The window paints its controls, so it brings their accessibility
// itself: an accessible interface whose children are the clickable cells of the page shown (click_map.h),
// each with its role, its name in the driver's language, its states and a press action that clicks it as
// the keyboard does; the advanced page's four child controls take their places among them. The registry
// keeps one interface per cell and tells screen readers what changed, by whatever route it changed (a
// click, a key, a DPI press on the mouse, a script, an application's rule): a state change, a new name, the
// keyboard's focus.
//
// Window thread only, like the window.

#include "core/ui/cell_names.h"
#include "core/ui/click_map.h"

#include <QAccessible>
#include <QPointer>

#include <utility>
#include <vector>

namespace zeb::gui {

class CZEB_GMouseDlg;

// Makes Qt ask here for the interfaces of the main window and of its painted pop-ups and warning. Once per
// program; harmless again.
void installMainWindowAccessibility();

class CellAccessibleRegistry {
public:
    explicit CellAccessibleRegistry(CZEB_GMouseDlg& window) : window_(window) {}
    ~CellAccessibleRegistry();
    CellAccessibleRegistry(const CellAccessibleRegistry&) = delete;
    CellAccessibleRegistry& operator=(const CellAccessibleRegistry&) = delete;

    // The interface of a cell (not of a child control), made on first use; Qt holds it until the registry
    // goes.
    QAccessibleInterface* cell(const ClickCell& cell);
    // Compares what each cell of the page shown says now with what it said at the last call and sends the
    // events of the differences. Nothing while no screen reader listens.
    void announceChanges();
    // The keyboard moved its focus onto `ref`.
    void announceFocus(CellRef ref);

private:
    CZEB_GMouseDlg& window_;
    std::vector<std::pair<CellRef, QAccessible::Id>> ids_;
    std::vector<std::pair<CellRef, CellDescription>> heard_; // the page as last announced
};

} // namespace zeb::gui
