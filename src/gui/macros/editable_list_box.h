#pragma once

// The event list: a list box that can open an edit box over one of its rows (to change a pause). The
// list only shows and reports; what an edit means is decided by the view model's EventList, which the
// owner of the list calls when the list asks for the end of an edit. Window thread only.

#include "gui/macros/control_list_box.h"

#include <QLineEdit>
#include <QPointer>

namespace zeb::gui {

// The in-place edit box. Return (on its release) asks to keep the typed text, Escape to drop it, and the
// loss of the keyboard focus to keep it; the presses of Return and Escape are the main window's, which
// consumes them before they reach the box.
class CEditHelper : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditHelper(QWidget* parent);

Q_SIGNALS:
    void endEditRequested(bool keep);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CEditableListBox : public ControlListBox {
    Q_OBJECT
public:
    explicit CEditableListBox(QWidget* parent);
    ~CEditableListBox() override;

    // Opens the edit box over `row` (the row's rectangle, 2 pixels higher above and below) holding `text`,
    // all of it selected, with the keyboard focus. A box already open is closed first, without a request.
    void beginEdit(int row, const QString& text);
    // Closes the edit box if one is open, without a request; the keyboard focus goes back to the list.
    void closeEditBox();

    // The open edit box, null when none.
    CEditHelper* editBox() const { return editBox_; }
    // The row being edited, -1 when none.
    int editedItem() const { return editedItem_; }

Q_SIGNALS:
    // The edit must end: Return or a focus loss of the box, scrolling or resizing the list (keep), Escape
    // (drop). Only sent while a box is open.
    void endEditRequested(bool keep);
    // The user changed the box's text.
    void editTextChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void requestEndEdit(bool keep);

    QPointer<CEditHelper> editBox_;
    int editedItem_ = -1;
};

} // namespace zeb::gui
