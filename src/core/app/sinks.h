#pragma once

// The few ways the Qt-free core reaches the window. The application implements them with Qt; tests use
// the recording doubles in tests/support/recording_sinks.h.

#include <string_view>

namespace zeb {

// A message box with an OK button, owned by the main window and captioned with the program's name.
// Returns when the user has dismissed it. Called on the window thread.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(std::u16string_view text) = 0;
};

// Requests a repaint of the main window (the whole window, or on the advanced page its repaint region).
// Safe to call from any thread; the paint itself happens later on the window thread.
class WindowSink {
public:
    virtual ~WindowSink() = default;
    virtual void invalidateMainWindow() = 0;
};

// The main window's close routine: releases what the driver holds on the host and the mouse, then ends
// the program. Called on the window thread; it may return before the program has ended.
class CloseSink {
public:
    virtual ~CloseSink() = default;
    virtual void closeDriver() = 0;
};

// Starts the prompt-blink thread unless it is running already. Any thread.
class PromptBlinkSink {
public:
    virtual ~PromptBlinkSink() = default;
    virtual void startPromptBlink() = 0;
};

// Takes every keystroke of the desktop away from other programs and delivers it to the macro recorder as
// key messages, while a recording runs. Called on the window thread.
class KeyCaptureSink {
public:
    virtual ~KeyCaptureSink() = default;
    virtual void startKeyCapture() = 0;
    virtual void stopKeyCapture() = 0;
    // The capture hears only the keys typed into the driver's own window (the desktop's keyboard cannot be
    // taken); the window says so while a recording runs.
    virtual bool capturesWindowKeysOnly() const { return false; }
};

} // namespace zeb
