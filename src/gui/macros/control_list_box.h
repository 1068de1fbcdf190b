#pragma once

// The list boxes of the advanced page (the macro list and the event list): rows that never sort and never
// edit themselves, one selected row, a vertical scroll bar when the rows overflow, rows of one height.
// Only the left button selects (the right button is the main window's, which opens the event list's
// context menu), a click below the last row keeps the selection, and Ctrl never deselects, so the widget
// always agrees with the one selected row of the view model. Window thread only.

#include "gui/qt_text.h"

#include <QListWidget>

#include <string>
#include <vector>

namespace zeb::gui {

class ControlListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ControlListBox(QWidget* parent);

    // Shows `rows`: rows added at the end are appended, any other difference refills the list (the
    // selection is then gone and the list scrolled to its top). True when anything changed. Never
    // reported as a choice of the user.
    bool setRows(const std::vector<std::u16string>& rows);
    // Selects `row` (none for a row outside the list) and scrolls it into view. Never reported as a
    // choice of the user.
    void setSelectedRow(int row);
    // The selected row, -1 for none.
    int selectedRow() const;

    // Pixels: every row is this high, whether or not the list has rows.
    int rowHeight() const;
    // The first row shown (the scroll position, in rows).
    int firstVisibleRow() const;

Q_SIGNALS:
    // The user selected `row` (left button or keys).
    void rowChosen(int row);

protected:
    // True while the rows or the selection are being set from the view model.
    bool settingFromModel() const { return settingFromModel_ > 0; }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Guard;
    int settingFromModel_ = 0;
};

} // namespace zeb::gui
