#pragma once

// What every painted control's accessible interface answers alike: it belongs to a window of ours, has no
// object and no children of its own, and is valid only while that window lives. The main window's cells and
// the pop-ups' and warning's painted items add their names, roles, states and actions.
//
// Window thread only, as all of Qt's accessibility.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWindow>

namespace zeb::gui {

template <typename Window>
class PaintedLeafAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedLeafAccessible(Window* window) : window_(window) {}

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

protected:
    QPointer<Window> window_;
};

} // namespace zeb::gui
