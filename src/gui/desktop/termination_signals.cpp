#include "gui/desktop/termination_signals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zeb::gui {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// Write end of the pipe of the live object; read by the handler, which may run on any thread.
volatile std::sig_atomic_t gWriteEnd = -1;

void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; this one can be lost without harm.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &number, 1);
    errno = savedErrno;
}

void onBrokenPipe(int) {}

} // namespace

void surviveBrokenPipes() {
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gWriteEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the other threads' reads and waits go on undisturbed
    installed_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        installed_ = ::sigaction(kSignals[i], &action, &previous_[i]) == 0 && installed_;
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[1] >= 0) {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        gWriteEnd = -1;
    }
    notifier_.reset();
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignals::drain() {
    unsigned char numbers[16];
    ssize_t n = 0;
    while ((n = ::read(pipe_[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (onSignal_)
                onSignal_(numbers[i]);
}

void rejectOpenDialogs() {
    // Guarded: ending one dialog may delete another.
    QList<QPointer<QDialog>> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            open.append(dialog);
    for (const QPointer<QDialog>& dialog : open)
        if (dialog)
            dialog->done(QDialog::Rejected);
}

} // namespace zeb::gui
