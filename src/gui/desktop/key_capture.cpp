#include "gui/desktop/key_capture.h"

#include "core/macros/grabbed_key_message.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace zeb::gui {

KeyCapture::KeyCapture(platform::KeyboardGrab& grab, QObject* parent) : QObject(parent), grab_(grab) {}

KeyCapture::~KeyCapture() {
    endCapture();
}

void KeyCapture::startKeyCapture() {
    if (capturing())
        return;
    if (windowOnly_) {
        windowKeys_.reset();
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
        return;
    }
    const platform::GrabResult result = grab_.start();
    if (result != platform::GrabResult::Grabbed || grab_.fd() < 0) {
        grab_.stop();
        Q_EMIT captureFailed(result == platform::GrabResult::Grabbed ? platform::GrabResult::NoDisplay : result);
        return;
    }
    notifier_ = new QSocketNotifier(grab_.fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &KeyCapture::readKeys);
    // Keystrokes read from the socket while the grab was being set up wait in the connection's queue
    // without making the socket readable again.
    QTimer::singleShot(0, this, &KeyCapture::readKeys);
}

void KeyCapture::stopKeyCapture() {
    endCapture();
}

void KeyCapture::endCapture() {
    if (filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
        return;
    }
    if (notifier_) {
        // The receiver may end the capture from inside the notifier's own signal: delete it later.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    grab_.stop();
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event) {
    if (!filtering_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted: no shortcut of the window fires, the key comes as a key press instead.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Taken away from the widgets, as the grab takes keys away from the desktop: Escape, Return and
        // Tab are recorded, not acted on. The first delivery (to the window) is the only one.
        if (const auto key = windowKeys_.keystrokeFor(*static_cast<QKeyEvent*>(event)); key && receiver_)
            receiver_(keyMessageFor(*key));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void KeyCapture::readKeys() {
    if (!capturing())
        return;
    const bool connected = grab_.drain([this](const platform::GrabbedKey& key) {
        if (receiver_)
            receiver_(keyMessageFor(key));
    });
    if (!connected && capturing()) {
        endCapture();
        Q_EMIT captureFailed(platform::GrabResult::NoDisplay);
    }
}

} // namespace zeb::gui
