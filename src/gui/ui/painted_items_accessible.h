#pragma once

// The accessible interfaces of a PaintedItems window (painted_items.h): the window, with one child per
// painted row or button. Window thread only.

#include <QAccessible>

namespace zeb::gui {

// The interface of `object` when it is a PaintedItems window, else null; for the accessibility factory.
QAccessibleInterface* paintedItemsAccessible(QObject* object);

} // namespace zeb::gui
