/*
 * Gives screen readers a Qt accessible interface for a PaintedItems window. The window's interface
 * has one child per painted item, and each child is created the first time it is asked for.
 * Neither interface keeps a copy of the items: every query calls the window's accessibleItems()
 * again, so names, rects and states always match the window's current state. Children are
 * registered with QAccessible by id and deleted when the window's interface is destroyed.
 * paintedItemsAccessible is meant for the accessibility factory. announcePaintedFocus sends a
 * Focus event for one child through the window's interface.
 */
#include "gui/ui/painted_items_accessible.h"

#include "gui/ui/painted_items.h"
#include "gui/ui/painted_leaf_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <vector>

namespace zeb::gui {

namespace {

// One painted row or button of a PaintedItems window.
class PaintedItemAccessible : public PaintedLeafAccessible<QWidget> {
public:
    PaintedItemAccessible(QWidget* window, PaintedItems* items, int index)
        : PaintedLeafAccessible(window), items_(items), index_(index) {}

    QString text(QAccessible::Text t) const override {
        const auto item = shown();
        return item && t == QAccessible::Name ? item->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // Item rects are in window pixels, but screen readers expect screen coordinates, so only
        // the top-left corner is mapped to global and the size is kept.
        const auto item = shown();
        return item ? QRect(window_->mapToGlobal(item->rect.topLeft()), item->rect.size()) : QRect();
    }
    QAccessible::Role role() const override {
        const auto item = shown();
        return item ? item->role : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto item = shown();
        // An index past the current item count, for example after the window shortened its list,
        // is reported as invisible with no other flags.
        if (!item) {
            s.invisible = true;
            return s;
        }
        // Only items with a press action can take focus, so a plain text item such as the
        // warning's message cannot.
        s.focusable = static_cast<bool>(item->press);
        s.focused = item->focused;
        s.checkable = item->checkable;
        s.checked = item->checked;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override {
        const auto item = shown();
        return item && item->press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !window_)
            return;
        // Later, from the event loop, as the main window's cells: a choice may close and delete the window.
        QMetaObject::invokeMethod(
            window_.data(),
            [w = window_, items = items_, index = index_] {
                if (!w)
                    return;
                // The items are fetched again when the queued call runs, so the press acts on the
                // window's state at that moment. An index that no longer exists then does nothing.
                const std::vector<PaintedItem> all = items->accessibleItems();
                if (index < static_cast<int>(all.size()) && all[static_cast<std::size_t>(index)].press)
                    all[static_cast<std::size_t>(index)].press();
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Returns a copy of item index_ from a fresh list. It returns nullopt when the window is gone
    // or the list has fewer than index_ + 1 items.
    std::optional<PaintedItem> shown() const {
        if (!window_)
            return std::nullopt;
        std::vector<PaintedItem> all = items_->accessibleItems();
        if (index_ >= static_cast<int>(all.size()))
            return std::nullopt;
        return std::move(all[static_cast<std::size_t>(index_)]);
    }

    PaintedItems* items_; // the window itself; used only while window_ lives
    int index_;
};

// A PaintedItems window: its items are its children. Their interfaces go with it.
class PaintedWindowAccessible : public QAccessibleWidget {
public:
    PaintedWindowAccessible(QWidget* window, PaintedItems* items)
        : QAccessibleWidget(window, items->accessibleRole()), items_(items) {}
    // QAccessible owns the registered children by id, so the window's interface deletes them
    // explicitly here.
    ~PaintedWindowAccessible() override {
        for (const QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(items_->accessibleItems().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Registers interfaces for every index up to `index`, in order, so ids_[i] always belongs
        // to item i. For example, asking for child(2) first registers 0, 1 and 2.
        while (static_cast<int>(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new PaintedItemAccessible(widget(), items_, static_cast<int>(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
    }
    // Only children already registered are searched, so an interface that was never created gives
    // -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    // The screen point is mapped into window pixels. The first item whose rect contains it wins,
    // so overlapping items resolve in list order.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<PaintedItem> all = items_->accessibleItems();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rect.contains(p))
                return child(static_cast<int>(i));
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const std::vector<PaintedItem> all = items_->accessibleItems();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].focused)
                return child(static_cast<int>(i));
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? items_->accessibleWindowName() : QAccessibleWidget::text(t);
    }

private:
    PaintedItems* items_;
    // Mutable because child() is const but still grows this cache.
    mutable std::vector<QAccessible::Id> ids_;
};

} // namespace

// dynamic_cast is used because PaintedItems is a separate base class, not a QObject. Widgets that
// do not derive from it get null.
QAccessibleInterface* paintedItemsAccessible(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object))
        if (auto* items = dynamic_cast<PaintedItems*>(widget))
            return new PaintedWindowAccessible(widget, items);
    return nullptr;
}

void announcePaintedFocus(QObject* window, int index) {
    // Returns before querying when no accessibility client is active, so no interfaces are created
    // for nothing. An out-of-range index makes child() return null, and then no event is sent.
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window))
        if (QAccessibleInterface* item = iface->child(index)) {
            QAccessibleEvent event(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
}

} // namespace zeb::gui
