#pragma once

// The bridge where the core's requests become Qt calls on the window thread.

#include "core/app/sinks.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace zeb::gui {

// Message boxes with an OK button, owned by the main window, captioned with the program's name. The
// window hears when a box opens and when it has closed (no profile follows the focus meanwhile).
class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    void setWhileOpen(std::function<void(bool open)> whileOpen) { whileOpen_ = std::move(whileOpen); }
    void showMessage(std::u16string_view text) override;

private:
    QPointer<QWidget> owner_;
    std::function<void(bool open)> whileOpen_;
};

// Repaint requests from any thread, delivered as a queued update() of the window on the window thread.
// The sink lives on the window thread; the window may be gone by the time a request arrives.
class QtWindowSink : public QObject, public WindowSink {
    Q_OBJECT
public:
    explicit QtWindowSink(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }
    void invalidateMainWindow() override;

private:
    QPointer<QWidget> window_;
};

// The caption of the program's message boxes: the executable's name without its folder.
QString programName();

} // namespace zeb::gui
