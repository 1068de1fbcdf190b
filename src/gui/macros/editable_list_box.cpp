#include "gui/macros/editable_list_box.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace zeb::gui {

CEditHelper::CEditHelper(QWidget* parent) : QLineEdit(parent) {}

void CEditHelper::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Q_EMIT endEditRequested(true);
    else if (event->key() == Qt::Key_Escape)
        Q_EMIT endEditRequested(false);
    QLineEdit::keyReleaseEvent(event);
}

void CEditHelper::focusOutEvent(QFocusEvent* event) {
    // A menu or another pop-up takes the focus only for as long as it is shown; the box keeps it. Some
    // platforms activate the pop-up's own window and report the change after the pop-up has closed.
    const QWidget* active = QApplication::activeWindow();
    const bool popup = event->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget() ||
                       (active && active->windowType() == Qt::Popup);
    if (!popup)
        Q_EMIT endEditRequested(true);
    QLineEdit::focusOutEvent(event);
}

CEditableListBox::CEditableListBox(QWidget* parent) : ControlListBox(parent) {}

CEditableListBox::~CEditableListBox() {
    // The box's focus loss while the list goes away must not ask anything of an owner that is going too.
    if (editBox_)
        editBox_->disconnect();
}

void CEditableListBox::beginEdit(int row, const QString& text) {
    closeEditBox();
    QListWidgetItem* rowItem = item(row);
    if (!rowItem)
        return;
    auto* box = new CEditHelper(viewport());
    // The list's colours are white on black; the box is an ordinary edit box, so it stands out.
    box->setPalette(QApplication::palette(box));
    box->setFont(font());
    box->setGeometry(visualItemRect(rowItem).adjusted(0, -2, 0, 2));
    box->setText(text);
    box->selectAll();
    connect(box, &CEditHelper::endEditRequested, this, &CEditableListBox::requestEndEdit);
    connect(box, &QLineEdit::textEdited, this, &CEditableListBox::editTextChanged);
    editBox_ = box;
    editedItem_ = row;
    box->show();
    box->setFocus(Qt::OtherFocusReason);
}

void CEditableListBox::closeEditBox() {
    CEditHelper* box = editBox_;
    if (!box)
        return;
    editBox_ = nullptr;
    editedItem_ = -1;
    // Silence it before it loses the focus, then let it go once the event that got here has returned (a
    // key release of the box itself may be what closes it).
    box->disconnect(this);
    if (box->hasFocus())
        setFocus(Qt::OtherFocusReason);
    box->hide();
    box->deleteLater();
}

void CEditableListBox::requestEndEdit(bool keep) {
    if (editBox_)
        Q_EMIT endEditRequested(keep);
}

void CEditableListBox::resizeEvent(QResizeEvent* event) {
    ControlListBox::resizeEvent(event);
    requestEndEdit(true);
}

void CEditableListBox::scrollContentsBy(int dx, int dy) {
    ControlListBox::scrollContentsBy(dx, dy);
    // Rows set or selected from the view model may scroll the list; only the user's scrolling ends an edit.
    if (!settingFromModel())
        requestEndEdit(true);
}

} // namespace zeb::gui
