#pragma once

// Acting on a modal window from a test: the dialog runs its own event loop, so the test acts from a timer.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace zeb::test {

// Calls `act` with the first shown top-level window of type T once it is up (a modal dialog runs its own
// event loop, so this runs from a timer). A window that never shows ends any modal loop after three
// seconds, so the test fails instead of hanging.
template <typename T, typename Act> void whenShown(Act act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<T*>(widget); window && window->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(window);
                return;
            }
        }
        if (++*ticks > 300) {
            timer->stop();
            timer->deleteLater();
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        }
    });
    timer->start(10);
}

} // namespace zeb::test
