// CZEB_GMouseDlg for the keyboard and for screen readers: the keys of the focus, the clicks they and a
// screen reader's actions make, and what a screen reader is told about each cell.

#include "core/ui/cell_ids.h"
#include "gui/qt_text.h"
#include "gui/ui/zeb_gmouse_dlg.h"

#include <QKeyEvent>

namespace zeb::gui {

// Keyboard and screen-reader handling for the main window. navigationKey turns a plain key, aimed
// at the window or at one of the advanced page's four child controls, into a NavKey. It hands that
// key to the controller's OnKeyDown and acts on the outcome: a moved focus is repainted and
// announced, and an activation is finished with afterClick and updateNow. activateCell is the
// press that a screen reader's action queues: it focuses a child control, or else clicks a cell
// through the controller. describeCell builds what a screen reader hears about a cell, adding the
// advanced panel's look only while the advanced page is shown.
CellDescription CZEB_GMouseDlg::describeCell(const ClickCell& cell) const {
    AdvancedPanelLook look;
    if (state_.currentPage == SkinPage::Advanced)
        look = advancedPanelLook(driver_.macros().panel);
    return zeb::describeCell(cell, {state_, layout_, names_, look});
}

// A cell counts as focused only while the focus frame is shown on it and the window itself holds
// Qt's keyboard focus. While a child control has the focus, no painted cell reports focus.
bool CZEB_GMouseDlg::cellHasFocus(CellRef ref) const {
    return window_.focusShown && window_.focusCell == ref && hasFocus();
}

// Returns null while the macro controls are absent or not yet made, and for MacroControl::None, so
// every caller checks the result.
QWidget* CZEB_GMouseDlg::childControl(MacroControl control) const {
    if (!macroControls_ || !macroControls_->exists())
        return nullptr;
    switch (control) {
    case MacroControl::MacroList:
        return macroControls_->macroList();
    case MacroControl::EventList:
        return macroControls_->eventList();
    case MacroControl::RepeatBox:
        return macroControls_->repeatCountEdit();
    case MacroControl::NameBox:
        return macroControls_->macroNameEdit();
    case MacroControl::None:
        break;
    }
    return nullptr;
}

// Controls that do not exist yet are skipped. Calling this again names every existing control in
// the language of state_ at that moment.
void CZEB_GMouseDlg::nameChildControls() {
    for (const MacroControl c :
         {MacroControl::MacroList, MacroControl::EventList, MacroControl::RepeatBox, MacroControl::NameBox})
        if (QWidget* control = childControl(c))
            control->setAccessibleName(toQString(childControlName(c, state_.language)));
}

void CZEB_GMouseDlg::activateCell(CellRef ref) {
    // Once the window is closed, nothing happens. This matters because a screen reader's press
    // reaches here later, from the event loop.
    if (state_.closed)
        return;
    // A control cell's index is its MacroControl value. Activating it moves the keyboard into the
    // widget instead of clicking anything.
    if (ref.table == CellTable::Control) {
        if (QWidget* control = childControl(static_cast<MacroControl>(ref.index)))
            control->setFocus(Qt::OtherFocusReason);
        return;
    }
    controller_.clickCell(ref);
    afterClick(ref == CellRef{CellTable::Main, main_cells::kRevertAndHideCell});
    updateNow();
}

bool CZEB_GMouseDlg::navigationKey(QWidget* target, const QKeyEvent& key) {
    // Keys with Ctrl, Alt or Meta held are left to Qt's own handling.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (driver_.macros().recorderState.recording)
        return false; // every key is the recording's
    // fromControl ends as the control that is the target or contains it. A key aimed at any other
    // child widget is not navigation.
    std::optional<MacroControl> fromControl;
    for (const MacroControl c :
         {MacroControl::MacroList, MacroControl::EventList, MacroControl::RepeatBox, MacroControl::NameBox})
        if (QWidget* control = childControl(c); control && (control == target || control->isAncestorOf(target)))
            fromControl = c;
    if (target != this && !fromControl)
        return false;

    NavKey nav;
    switch (key.key()) {
    case Qt::Key_Tab:
        nav = NavKey::Tab;
        break;
    case Qt::Key_Backtab:
        nav = NavKey::BackTab;
        break;
    case Qt::Key_Left:
        nav = NavKey::Left;
        break;
    case Qt::Key_Right:
        nav = NavKey::Right;
        break;
    case Qt::Key_Up:
        nav = NavKey::Up;
        break;
    case Qt::Key_Down:
        nav = NavKey::Down;
        break;
    case Qt::Key_Space:
        nav = NavKey::Space;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        nav = NavKey::Enter;
        break;
    case Qt::Key_Escape:
        nav = NavKey::Escape;
        break;
    default:
        return false;
    }
    // Escape reaches an open pop-up before anything else, even while the focus is in a child
    // control.
    if (nav == NavKey::Escape && popup_ && popup_->isVisible()) {
        popup_->dismiss(); // Escape closes an open pop-up from the main window too
        return true;
    }
    if (fromControl) {
        // Only Tab leaves a control; its other keys are its own. The walk goes on from the control's place.
        if (nav != NavKey::Tab && nav != NavKey::BackTab)
            return false;
        // Places the focus cell on the control, so the controller's Tab walk continues from there.
        // For example, Tab in the repeat box moves on from RepeatBox's place in the order.
        window_.focusCell = {CellTable::Control, static_cast<std::int32_t>(*fromControl)};
        window_.focusShown = true;
    }
    // Taken before OnKeyDown, so the flag reflects the cell that was focused when the key came. It
    // is passed to afterClick only on Activate.
    const bool cancel =
        window_.focusShown && window_.focusCell == CellRef{CellTable::Main, main_cells::kRevertAndHideCell};
    // NotMine lets Qt go on with the key. Unmoved swallows it. Moved repaints and announces the
    // new focus. Activate means the controller clicked the focused cell, and the window finishes
    // that click as activateCell does.
    switch (controller_.OnKeyDown(nav, false)) {
    case FocusOutcome::NotMine:
        return false;
    case FocusOutcome::Unmoved:
        return true;
    case FocusOutcome::Moved:
        focusMoved();
        return true;
    case FocusOutcome::Activate:
        afterClick(cancel);
        updateNow();
        return true;
    }
    return true;
}

void CZEB_GMouseDlg::focusMoved() {
    // A focus on a child control goes to the real widget without an announceFocus call here;
    // announceFocus ignores child controls in any case.
    if (window_.focusCell.table == CellTable::Control) {
        if (QWidget* control = childControl(static_cast<MacroControl>(window_.focusCell.index)))
            control->setFocus(Qt::TabFocusReason);
        invalidate(RepaintArea::WholeWindow); // the frame leaves the cell it was on
        updateNow();
        return;
    }
    // Takes the keyboard back from a child control when a Tab walks out of it onto a painted cell,
    // so cellHasFocus can hold again.
    if (!hasFocus())
        setFocus(Qt::TabFocusReason);
    updateNow();
    accessible_.announceFocus(window_.focusCell);
}

} // namespace zeb::gui
