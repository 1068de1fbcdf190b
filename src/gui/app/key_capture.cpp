#include "gui/app/key_capture.h"

#include "core/macros/grabbed_key_message.h"

#include <QTimer>

namespace zeb::gui {

KeyCapture::KeyCapture(platform::KeyboardGrab& grab, QObject* parent) : QObject(parent), grab_(grab) {}

KeyCapture::~KeyCapture() {
    endCapture();
}

void KeyCapture::startKeyCapture() {
    if (capturing())
        return;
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
    if (notifier_) {
        // The receiver may end the capture from inside the notifier's own signal: delete it later.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    grab_.stop();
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
