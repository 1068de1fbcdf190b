#pragma once

// A private session bus for one test: a dbus-daemon started and ended by the test, so nothing of the
// machine's own session is touched. Connections are made by name with connect().

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace zeb::test {

class PrivateBus {
public:
    // False when no dbus-daemon could be started (the test then skips).
    bool start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(3000) || !daemon_.waitForReadyRead(3000))
            return false;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }

    QDBusConnection connect(const QString& name) {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
template <typename Done> bool processEventsUntil(Done done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace zeb::test
