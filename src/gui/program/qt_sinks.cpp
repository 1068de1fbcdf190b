/*
 * Turns the core's message and repaint requests into Qt calls on the window thread.
 */
#include "gui/program/qt_sinks.h"

#include "gui/qt_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace zeb::gui {

QString programName() {
    const QString path = QCoreApplication::applicationFilePath();
    // Falls back to a fixed name when the path is unknown; otherwise "/opt/x/ZEB_GMouse" gives
    // "ZEB_GMouse".
    return path.isEmpty() ? QStringLiteral("ZEB_GMouse") : QFileInfo(path).completeBaseName();
}

void QtMessageSink::showMessage(std::u16string_view text) {
    QMessageBox box(QMessageBox::NoIcon, programName(), toQString(text), QMessageBox::Ok, owner_);
    // These true and false calls bracket the modal loop of exec.
    if (whileOpen_)
        whileOpen_(true);
    box.exec();
    if (whileOpen_)
        whileOpen_(false);
}

void QtWindowSink::invalidateMainWindow() {
    // Queued on this object's thread (the window thread), whatever thread asks.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Because window_ is a QPointer, it reads null if the window was deleted before this
            // queued call runs.
            if (window_)
                window_->update();
        },
        Qt::QueuedConnection);
}

} // namespace zeb::gui
