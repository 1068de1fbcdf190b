#pragma once

// A small skinned window whose rows or buttons are painted, not widgets (the function pop-up, its
// sub-menu, the left-button warning), tells screen readers what it paints through this: its own role and
// name, and one item per painted row or button, each answered from the window's state when asked.
// main_window_accessible.cpp turns it into accessible interfaces. Window thread only.

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace zeb::gui {

struct PaintedItem {
    QAccessible::Role role = QAccessible::MenuItem;
    QString name;
    QRect rect; // pixels of the window
    bool focused = false;
    bool checkable = false;
    bool checked = false;
    std::function<void()> press; // empty: the item only shows text
};

class PaintedItems {
public:
    virtual ~PaintedItems() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleWindowName() const = 0;
    virtual std::vector<PaintedItem> accessibleItems() const = 0;
};

// The focus moved to item `index` of `window`: a screen reader is told.
void announcePaintedFocus(QObject* window, int index);

} // namespace zeb::gui
