/*
 * Keeps one running instance per user, through a lock file beside a local socket path. The process
 * that takes the lock removes any leftover socket file and listens there; a client whose data
 * contains the restore request makes it emit restoreRequested. A later process fails to take the
 * lock, reaches the running one (optionally sending the request) and learns from acquire's false
 * that it should not go on.
 */
#include "gui/desktop/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace zeb::gui {

namespace {

constexpr QByteArrayView kRestoreRequest = "restore\n";
constexpr int kConnectTimeoutMs = 500;

// Picks the socket's folder: the given one, else an existing XDG_RUNTIME_DIR, else the temp folder
// with the uid appended to the name (uid 1000, name "zeb": "zeb-1000"), so users sharing the temp
// folder get separate sockets.
QString instanceFolder(const QString& folder, const QString& name, QString& socketName) {
    if (!folder.isEmpty()) {
        socketName = name;
        return folder;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        socketName = name;
        return QString::fromLocal8Bit(runtime);
    }
    socketName = name + QStringLiteral("-%1").arg(::getuid());
    return QDir::tempPath();
}

QString socketPathFor(const QString& folder, const QString& name) {
    QString socketName;
    const QString dir = instanceFolder(folder, name, socketName);
    return QDir(dir).filePath(socketName);
}

} // namespace

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), socketPath_(socketPathFor(folder, name)), lock_(socketPath_ + QStringLiteral(".lock")) {
    lock_.setStaleLockTime(0); // a lock is stale only when its process is gone
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire(bool askToRestore) {
    if (!lock_.tryLock(0)) {
        // The running instance may be starting up and not listen yet: try a few times.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (askRunningInstance(askToRestore))
                return false;
            QThread::msleep(100);
        }
        return false;
    }
    // Without this, listen would fail on the stale file.
    QLocalServer::removeServer(socketPath_); // a socket file left by a crashed instance
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            // Each client is answered on its first read only, then disconnected.
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains(kRestoreRequest.data()))
                    Q_EMIT restoreRequested();
                client->disconnectFromServer();
            });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    server_->listen(socketPath_);
    return true;
}

bool SingleInstance::askRunningInstance(bool restore) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    if (restore) {
        socket.write(kRestoreRequest.data(), kRestoreRequest.size());
        // Lets the request leave before the disconnect.
        socket.waitForBytesWritten(kConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace zeb::gui
