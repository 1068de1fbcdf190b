#include "gui/desktop/kwin_focus_watcher.h"

#include "core/settings/app_rules.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zeb::gui {

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kScriptInterface = QStringLiteral("org.kde.kwin.Script");

// KWin 6 names windows "windows", KWin 5 "clients"; the script takes whichever this KWin offers. Only
// normal windows count as open applications (not panels, menus, tooltips or the desktop); the focus is
// reported for every window, since a panel or the desktop with the focus means the application left it.
// The names an open window was reported with are kept, so that its close reports the same ones even when
// the window changed its class meanwhile.
constexpr const char* kScript = R"js(// Reports window activations to the mouse driver (%DRIVER%).
var driver = "%DRIVER%";
var path = "%PATH%";
var iface = "%INTERFACE%";
var ws = workspace;
var open = [];

function names(window) {
    return [String(window.resourceClass || ""), String(window.resourceName || ""), String(window.pid || 0)];
}
function report(method, values) {
    callDBus(driver, path, iface, method, values[0], values[1], values[2]);
}
function added(window) {
    if (!window || !window.normalWindow)
        return;
    for (var i = 0; i < open.length; ++i)
        if (open[i].window === window)
            return;
    var entry = {window: window, values: names(window)};
    open.push(entry);
    report("Opened", entry.values);
}
function removed(window) {
    for (var i = 0; i < open.length; ++i)
        if (open[i].window === window) {
            report("Closed", open.splice(i, 1)[0].values);
            return;
        }
}
function activated(window) {
    report("Activated", window ? names(window) : ["", "", "0"]);
}

var windows = ws.windowList ? ws.windowList() : ws.clientList();
for (var i = 0; i < windows.length; ++i)
    added(windows[i]);
(ws.windowAdded || ws.clientAdded).connect(added);
(ws.windowRemoved || ws.clientRemoved).connect(removed);
(ws.windowActivated || ws.clientActivated).connect(activated);
activated(ws.activeWindow !== undefined ? ws.activeWindow : ws.activeClient);
)js";

// Longest name kept of a window, in UTF-16 units. A window's class comes from its program and may be of
// any length; one this long already matches no rule (a rule's name is at most kMaxAppNameBytes), so
// what lies beyond only costs memory.
constexpr qsizetype kMaxWindowName = 1024;
static_assert(kMaxWindowName > static_cast<qsizetype>(kMaxAppNameBytes));

QDBusMessage kwinCall(const QString& path, const QString& interface, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, path, interface, method);
    // KWin is the compositor: a bus that would start one on demand must not.
    call.setAutoStartService(false);
    return call;
}

} // namespace

KWinFocusWatcher::KWinFocusWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

KWinFocusWatcher::~KWinFocusWatcher() {
    stop();
}

QString KWinFocusWatcher::scriptText(const QString& reportTo) {
    return QString::fromLatin1(kScript)
        .replace(QLatin1String("%DRIVER%"), reportTo)
        .replace(QLatin1String("%PATH%"), QLatin1String(kReportPath))
        .replace(QLatin1String("%INTERFACE%"), QLatin1String(kReportInterface));
}

bool KWinFocusWatcher::start(Listener listener, std::string* why) {
    stop();
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon)
        return refuse("no session bus: the windows KWin activates cannot be followed");
    const QDBusReply<bool> kwinThere = daemon->isServiceRegistered(kKWinService);
    if (!kwinThere.isValid() || !kwinThere.value())
        return refuse("KWin is not on the session bus: the windows it activates cannot be followed");
    if (!bus_.registerObject(QLatin1String(kReportPath), this, QDBusConnection::ExportScriptableSlots))
        return refuse("the object KWin's script reports to cannot be registered on the session bus");

    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // The folder is the user's alone (0700); the file too (0600), from its creation on.
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/zeb-gmouse-kwin-XXXXXX"));
    QFile file(dir->isValid() ? dir->filePath(QStringLiteral("focus.js")) : QString());
    const QByteArray text = scriptText(bus_.baseService()).toUtf8();
    if (!dir->isValid() ||
        !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.flush()) {
        bus_.unregisterObject(QLatin1String(kReportPath));
        return refuse("the script for KWin cannot be written to the runtime folder");
    }
    file.close();

    started_ = true;
    listener_ = std::move(listener);
    scriptDir_ = std::move(dir);
    const std::uint64_t run = ++run_;
    // A script an earlier driver could not unload holds the name: KWin would refuse the load.
    QDBusMessage leftover = kwinCall(kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"));
    leftover << QString::fromLatin1(kPluginName);
    bus_.send(leftover);
    QDBusMessage load = kwinCall(kScriptingPath, kScriptingInterface, QStringLiteral("loadScript"));
    load << file.fileName() << QString::fromLatin1(kPluginName);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(load), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, run](QDBusPendingCallWatcher* call) { onLoaded(call, run); });
    return true;
}

void KWinFocusWatcher::onLoaded(QDBusPendingCallWatcher* call, std::uint64_t run) {
    call->deleteLater();
    if (run != run_)
        return; // stopped meanwhile: the unload sent then comes after this load
    const QDBusPendingReply<int> reply = *call;
    if (reply.isError()) {
        scriptFailed(QStringLiteral("KWin did not load the focus script: ") + reply.error().message());
        return;
    }
    if (reply.value() < 0) {
        scriptFailed(QStringLiteral("KWin refused to load the focus script"));
        return;
    }
    // The peer that owns org.kde.KWin answered: its script's reports come from the same name.
    kwin_ = reply.reply().service();
    runScript(reply.value(), true, run);
}

void KWinFocusWatcher::runScript(int id, bool kwin6Path, std::uint64_t run) {
    const QString path = kwin6Path ? QStringLiteral("/Scripting/Script%1").arg(id) : QStringLiteral("/%1").arg(id);
    auto* pending =
        new QDBusPendingCallWatcher(bus_.asyncCall(kwinCall(path, kScriptInterface, QStringLiteral("run"))), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, id, kwin6Path, run](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (run != run_ || !call->isError())
                    return;
                if (kwin6Path)
                    runScript(id, false, run); // KWin 5 puts the script at /<id>
                else
                    scriptFailed(QStringLiteral("KWin did not run the focus script: ") + call->error().message());
            });
}

void KWinFocusWatcher::scriptFailed(const QString& what) {
    std::fprintf(stderr, "ZEB_GMouse: %s; the windows KWin activates are not followed\n", qPrintable(what));
}

void KWinFocusWatcher::stop() {
    if (!started_)
        return;
    started_ = false;
    ++run_;
    listener_ = {};
    kwin_.clear();
    {
        std::scoped_lock lock(openMutex_);
        open_.clear();
    }
    // Sent, not waited for: KWin may have gone already, and the process may be ending.
    QDBusMessage unload = kwinCall(kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"));
    unload << QString::fromLatin1(kPluginName);
    bus_.send(unload);
    bus_.unregisterObject(QLatin1String(kReportPath));
    scriptDir_.reset();
}

std::vector<platform::FocusedWindow> KWinFocusWatcher::openWindows() const {
    std::scoped_lock lock(openMutex_);
    return open_;
}

bool KWinFocusWatcher::fromKWin() {
    if (!calledFromDBus())
        return false;
    if (started_ && !kwin_.isEmpty() && message().service() == kwin_) {
        // KWin has read the script: its file is not needed any more.
        scriptDir_.reset();
        return true;
    }
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only KWin's script reports windows to the mouse driver"));
    return false;
}

platform::FocusedWindow KWinFocusWatcher::windowOf(const QString& resourceClass, const QString& resourceName,
                                                   const QString& pid) {
    bool number = false;
    const qlonglong value = pid.toLongLong(&number);
    return {number && value > 0 ? value : 0, resourceName.left(kMaxWindowName).toStdString(),
            resourceClass.left(kMaxWindowName).toStdString()};
}

void KWinFocusWatcher::Activated(const QString& resourceClass, const QString& resourceName, const QString& pid) {
    if (fromKWin() && listener_)
        listener_(windowOf(resourceClass, resourceName, pid));
}

void KWinFocusWatcher::Opened(const QString& resourceClass, const QString& resourceName, const QString& pid) {
    if (!fromKWin())
        return;
    std::scoped_lock lock(openMutex_);
    open_.push_back(windowOf(resourceClass, resourceName, pid));
}

void KWinFocusWatcher::Closed(const QString& resourceClass, const QString& resourceName, const QString& pid) {
    if (!fromKWin())
        return;
    const platform::FocusedWindow window = windowOf(resourceClass, resourceName, pid);
    std::scoped_lock lock(openMutex_);
    if (const auto found = std::find(open_.begin(), open_.end(), window); found != open_.end())
        open_.erase(found);
}

} // namespace zeb::gui
