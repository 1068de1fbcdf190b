#include "gui/macros/control_list_box.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace zeb::gui {

namespace {

// Gives every row the list's row height, so that the height is known before the first row exists and a
// right-click can be turned into a row number with one division.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(ControlListBox& list) : QStyledItemDelegate(&list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_.rowHeight());
        return size;
    }

private:
    ControlListBox& list_;
};

} // namespace

class ControlListBox::Guard {
public:
    explicit Guard(ControlListBox& list) : list_(list) { ++list_.settingFromModel_; }
    ~Guard() { --list_.settingFromModel_; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    ControlListBox& list_;
};

ControlListBox::ControlListBox(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setItemDelegate(new RowDelegate(*this));
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!settingFromModel())
            Q_EMIT rowChosen(row);
    });
}

bool ControlListBox::setRows(const std::vector<std::u16string>& rows) {
    // Rows shown that begin the new rows stay (a recording adds rows one event at a time); any other
    // difference refills the list.
    const int shown = count();
    const int wanted = static_cast<int>(rows.size());
    int same = 0;
    while (same < shown && same < wanted && item(same)->text() == toQString(rows[static_cast<std::size_t>(same)]))
        ++same;
    if (same == shown && same == wanted)
        return false;
    Guard guard(*this);
    if (same < shown)
        clear();
    for (int i = count(); i < wanted; ++i)
        addItem(toQString(rows[static_cast<std::size_t>(i)]));
    // Lay the rows out now rather than at the next paint, so that the scroll range and the rows'
    // rectangles (for an edit box opened next) are right at once.
    executeDelayedItemsLayout();
    return true;
}

void ControlListBox::setSelectedRow(int row) {
    if (row < 0 || row >= count())
        row = -1;
    if (row == selectedRow() && row == currentRow())
        return;
    Guard guard(*this);
    if (row < 0) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(row));
    }
}

int ControlListBox::selectedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

int ControlListBox::rowHeight() const {
    return QFontMetrics(font()).height() + 2;
}

int ControlListBox::firstVisibleRow() const {
    return verticalScrollBar()->value();
}

QItemSelectionModel::SelectionFlags ControlListBox::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

// The right and middle buttons do nothing in a list box (the main window's right-button handling sees the
// release on its own), and a press below the last row selects nothing; neither goes on to the main window,
// where a press on no cell would start moving the window.
void ControlListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        QListWidget::mousePressEvent(event);
    else
        event->accept();
}

void ControlListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    else
        event->accept();
}

void ControlListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        QListWidget::mouseDoubleClickEvent(event);
    else
        event->accept();
}

} // namespace zeb::gui
