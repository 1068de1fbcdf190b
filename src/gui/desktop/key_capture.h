#pragma once

// The recorder's key capture on the window thread: a KeyboardGrab watched by a socket notifier, whose
// keystrokes become key messages handed to the receiver (the macro recorder's recordKeyMessage). Every
// keystroke is delivered on the window thread from its event loop, which keeps running while a recording
// does; the receiver must not block, since the whole keyboard waits for it.
//
// When the keyboard cannot be taken (another program keeps it beyond the grab's retry time, no display),
// or the connection is lost while capturing, captureFailed is emitted and nothing is captured; the owner
// tells the user. Destruction gives the keyboard back.
//
// Where no program may take the desktop's keyboard (a Wayland session), the capture is set to the driver's
// own windows instead: while it runs, every key event of this application is taken away from its widgets
// and delivered as the grab's keystroke for the same key (window_key_events.h); keys typed into other
// programs are not heard. The grab is then never used.

#include "core/app/sinks.h"
#include "core/macros/macro_recorder.h"
#include "gui/desktop/window_key_events.h"
#include "platform/api/keyboard_grab.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>

namespace zeb::gui {

class KeyCapture : public QObject, public KeyCaptureSink {
    Q_OBJECT
public:
    explicit KeyCapture(platform::KeyboardGrab& grab, QObject* parent = nullptr);
    ~KeyCapture() override;
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

    // Where keystrokes go; set once the recorder exists (it is built with this sink).
    void deliverTo(std::function<void(const KeyMessage&)> receiver) { receiver_ = std::move(receiver); }

    // Captures the keys typed into this application's windows instead of the desktop's keyboard. Set
    // before the first capture.
    void captureWindowKeysOnly(bool windowOnly) { windowOnly_ = windowOnly; }
    // Names the keys typed into this application's windows through the session's layout, as the uinput
    // backend plays them back.
    void followLayout(std::function<platform::KeyboardLayout()> layout) { windowKeys_.followLayout(std::move(layout)); }

    void startKeyCapture() override;
    void stopKeyCapture() override;
    bool capturesWindowKeysOnly() const override { return windowOnly_; }
    bool capturing() const { return notifier_ != nullptr || filtering_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void captureFailed(zeb::platform::GrabResult reason);

private:
    void readKeys();
    void endCapture();

    platform::KeyboardGrab& grab_;
    std::function<void(const KeyMessage&)> receiver_;
    QSocketNotifier* notifier_ = nullptr; // a child of this object while capturing
    bool windowOnly_ = false;
    bool filtering_ = false; // the application's key events come here
    WindowKeyEvents windowKeys_;
};

} // namespace zeb::gui
