#pragma once

// One running driver per user session. The first start holds a lock file and listens on a local socket,
// both named after the instance name; a later start finds the lock taken, asks the running one over the
// socket to restore its window, and ends without a window of its own. Both live in the user's runtime
// folder (XDG_RUNTIME_DIR, private to the user), or in the temp folder with the user id in the name, so
// that another user's driver neither blocks this one nor receives its requests.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace zeb::gui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` overrides where the lock and socket live (tests); empty means the runtime folder.
    explicit SingleInstance(QString name, QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first instance: it then answers later starts. False when another instance
    // runs; that one has been asked to restore its window, unless `askToRestore` is false (a start that
    // wants no window: the running one stays as it is).
    bool acquire(bool askToRestore = true);

Q_SIGNALS:
    void restoreRequested();

private:
    bool askRunningInstance(bool restore);

    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace zeb::gui
