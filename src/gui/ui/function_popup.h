#pragma once

// CMenuDlg: the function-choice pop-up that opens under a function cell of the main page. Rows 1..6 give
// the edited button their function at once; rows 7..10 open a CSubMenuDlg beside the pop-up with the
// functions of that group (row 9: the macros). Both are frameless, rectangular windows painted from the
// skin's pop-up pictures: the hovered row lights up, the pressed row shows from the down picture.
//
// Lifetime, for the owner (the main window):
// - Hold the pop-up in a QPointer<CMenuDlg>. A choice on rows 1..6 hides it, emits closed() and deletes it
//   with deleteLater(): the pointer becomes null at the next turn of the event loop.
// - A choice on a sub-menu hides the pop-up, sets MainWindowState::menuCloseRequested, emits closed() and
//   calls repaintMainNow; the main window destroys the pop-up at that paint (takeMenuCloseRequest).
//   That paint runs inside the sub-menu's mouse handler: release the pop-up with deleteLater(), not
//   delete. (A direct delete is survived: the choosing sub-menu is detached and deleted later.)
// - The owner may release the pop-up at any time otherwise (a new press on the main page); its sub-menu
//   goes with it.
//
// The sub-menu is destroyed and created again whenever the pop-up repaints for a hover change, a press or
// a release while the hovered row is 7..10, as the pop-up's own child window.
//
// Mouse input while a button is held: Qt sends every move and the release to the window where the button
// went down. The pop-ups act as if each window only saw the pointer over itself: outside its rectangle a
// window keeps its hovered row and never chooses; a drag from the pop-up onto its sub-menu is handed on to
// the sub-menu, so releasing there chooses the sub-menu's row.
//
// Window thread only. The pop-ups read AppState::language, the layout's function names and the macro
// table, and write ProfileSettings::buttonFunction and the pop-up fields of MainWindowState.

#include "core/settings/app_state.h"
#include "core/skin/skin_layout.h"
#include "core/ui/function_choice.h"
#include "core/ui/main_window_state.h"
#include "core/ui/popup_steps.h"
#include "gui/skin/skin_image.h"
#include "gui/ui/painted_items.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace zeb {
struct MacroSet;
} // namespace zeb

namespace zeb::gui {

// What both pop-ups read and write; the references outlive the pop-ups (they belong to the main window).
struct PopupContext {
    AppState& state;
    MainWindowState& window;
    const SkinLayout& layout; // function names of the current language
    const MacroSet& macros;
    SkinImageStore& images;
    QFont english;
    QFont chinese;
    std::function<void()> repaintMainNow; // paints the main window before returning
};

class CSubMenuDlg;

// The keyboard: Up and Down move the highlighted row (the first press lands on the row of the button's
// function), Enter and Space choose it, Right, Enter and Space on rows 7..10 go into the sub-menu, Left
// and Escape there come back, Escape closes the pop-up. Nothing is highlighted before the first key, so a
// mouse user sees the pop-up as before.
class CMenuDlg : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    // The pop-up's window title, by which it is known as the function pop-up.
    static constexpr const char* kTitle = "MainMenuDlg";

    // Shapes the pop-up from the menu mask; nothing is shown until openAt. `owner` keeps it above the main
    // window and deletes it with the main window.
    CMenuDlg(AppState& state, MainWindowState& window, const SkinLayout& layout, const MacroSet& macros,
             SkinImageStore& images, const QFont& english, const QFont& chinese, std::function<void()> repaintMainNow,
             QWidget* owner = nullptr);
    ~CMenuDlg() override;

    // Shows the pop-up with its top-left corner at `screenTopLeft` (MainWindowState::popupOrigin).
    void openAt(QPoint screenTopLeft);

    const PopupGeometry& rowGeometry() const { return geometry_; }
    const PopupRowState& rowState() const { return rows_; }
    // The open sub-menu, or null.
    CSubMenuDlg* subMenu() const { return subMenu_.data(); }
    // The picture a paint shows now.
    QImage render() const;

    // The sub-menu's choice: hides the pop-up, emits closed(), then has the main window repaint at once.
    // Touches nothing of the pop-up after the repaint, which may destroy it.
    void closeAfterSubMenuChoice();

    // The row that shows the edited button's function (1..10), or kNoCell.
    std::int32_t currentRow() const;
    // As a click on `row`: rows 1..6 give their function and close the pop-up; rows 7..10 open their
    // sub-menu with the keyboard in it.
    void chooseRow(std::int32_t row);
    // Closes the pop-up without a choice (Escape).
    void dismiss();

    QAccessible::Role accessibleRole() const override { return QAccessible::PopupMenu; }
    QString accessibleWindowName() const override;
    std::vector<PaintedItem> accessibleItems() const override;

Q_SIGNALS:
    // The pop-up hid itself after a choice. After rows 1..6 it deletes itself (deleteLater); after a
    // sub-menu choice the main window destroys it (menuCloseRequested).
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Repaints the pop-up and destroys the sub-menu, opening a new one while the hovered row is 7..10.
    void refresh();
    void rebuildSubMenu();
    // The open sub-menu when `global` (screen pixels) lies on it.
    CSubMenuDlg* subMenuAt(QPoint global) const;

    PopupContext context_;
    PopupGeometry geometry_;
    PopupRowState rows_;
    QPointer<CSubMenuDlg> subMenu_;
};

class CSubMenuDlg : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    // Rows of pop-up row `parentRow` (7..10); shaped from the sub-menu mask. Clears menuCloseRequested.
    CSubMenuDlg(CMenuDlg& menu, const PopupContext& context, int parentRow);

    int parentRow() const { return parentRow_; }
    int rowCount() const { return rowCount_; }
    const PopupGeometry& rowGeometry() const { return geometry_; }
    const PopupRowState& rowState() const { return rows_; }
    QImage render() const;
    // True from the start of a choice until the sub-menu is gone.
    bool choosing() const { return choosing_; }

    // Pointer input at `point` (client pixels of the sub-menu); the mouse handlers and the pop-up's
    // hand-on of a drag use these.
    void pointerMovedTo(QPoint point);
    void pointerPressed();
    void pointerReleasedAt(QPoint point);

    // The keyboard comes here from the pop-up: the row of the button's function, else the first, lights up.
    void takeKeyboard();
    // As a click on `row` (1..rowCount).
    void chooseRow(std::int32_t row);

    QAccessible::Role accessibleRole() const override { return QAccessible::PopupMenu; }
    QString accessibleWindowName() const override;
    std::vector<PaintedItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(ButtonFunctionCode code);

    QPointer<CMenuDlg> menu_;
    PopupContext context_;
    int parentRow_;
    int rowCount_;
    PopupGeometry geometry_;
    PopupRowState rows_;
    bool choosing_ = false;
};

} // namespace zeb::gui
