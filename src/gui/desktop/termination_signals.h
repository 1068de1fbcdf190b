#pragma once

// SIGTERM (logout, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away) end the
// driver through its close routine instead of killing it on the spot, so the mouse hears that the host
// has gone, no key a macro holds stays down and the pointer speed is put back.
//
// A signal handler may do almost nothing, so the handler only writes the signal's number into a pipe; the
// read end is watched by the event loop of the thread that made this object (the window thread), which
// then calls `onSignal`. Signals that arrive before the event loop runs wait in the pipe.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace zeb::gui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers of the three signals; the previous handlers come back on destruction. One
    // object at a time per process.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then keep their default action.
    bool installed() const { return installed_; }

private:
    void drain();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
};

// For the whole process, from before the toolkit connects to the display: a write to a connection whose
// other end has gone (the X server, the session bus) fails with EPIPE, where the toolkit notices the broken
// connection and ends the program through exit(), which the driver's goodbye survives (exit_goodbye.h).
// SIGPIPE's default action would end the process on the spot, with no goodbye at all. A handler that does
// nothing, not SIG_IGN: the programs the driver starts get the default action back with their exec.
void surviveBrokenPipes();

// Ends every dialog still open as if it were cancelled, so that a message box or a file dialog open when
// the driver is told to end does not keep the process alive: its exec() returns and the caller, seeing a
// driver that is closing, goes no further. The driver's end (the close routine, an unplugged mouse) calls it,
// whoever asked for the end: a signal, the D-Bus Quit, the menus.
void rejectOpenDialogs();

} // namespace zeb::gui
