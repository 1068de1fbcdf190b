#include "gui/desktop/tray_hosts.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>

namespace zeb::gui {

namespace {

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// An XFixes selection notice as it comes off the wire (the layout of the protocol's SelectionNotify).
struct SelectionNotice {
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

// How long the first read of the watcher's panels may hold up the start.
constexpr int kFirstReadTimeoutMs = 1000;

QDBusMessage hostQuery() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kStatusNotifierWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kStatusNotifierWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

Display* x11Display() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

TrayHosts::TrayHosts(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        busWatch_.setConnection(bus);
        busWatch_.addWatchedService(kStatusNotifierWatcher);
        busWatch_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        connect(&busWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHosts::readStatusNotifierHost);
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(kStatusNotifierWatcher, kWatcherPath, kStatusNotifierWatcher, QLatin1String(signal), this,
                        SLOT(readStatusNotifierHost()));
        // Read once after the watches are in place, so a watcher or panel that comes in between is not missed;
        // waited for (a little), so that a × at once finds the panel that is there.
        if (bus.interface() && bus.interface()->isServiceRegistered(kStatusNotifierWatcher).value()) {
            const QDBusReply<QDBusVariant> reply = bus.call(hostQuery(), QDBus::Block, kFirstReadTimeoutMs);
            statusNotifierHost_ = reply.isValid() && reply.value().variant().toBool();
        }
    }
    watchXEmbedSelection();
}

TrayHosts::~TrayHosts() {
    if (selection_ != 0) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
    }
}

void TrayHosts::readStatusNotifierHost() {
    const quint64 read = ++hostReads_;
    // Not waited for: the window thread goes on while the watcher answers. No watcher: an error answer.
    auto* pending = new QDBusPendingCallWatcher(busWatch_.connection().asyncCall(hostQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, read](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (read != hostReads_)
            return; // a later read is under way
        const QDBusPendingReply<QDBusVariant> reply = *call;
        setStatusNotifierHost(reply.isValid() && reply.value().variant().toBool());
    });
}

void TrayHosts::setStatusNotifierHost(bool present) {
    if (statusNotifierHost_ == present)
        return;
    statusNotifierHost_ = present;
    Q_EMIT changed();
}

void TrayHosts::watchXEmbedSelection() {
    Display* display = x11Display();
    if (display == nullptr)
        return;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &xfixesEventBase_, &errorBase))
        return;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    if (selection == None)
        return;
    selection_ = selection;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(this);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Asked after the notices are asked for, so a manager that comes in between is not missed.
    xembedManager_ = XGetSelectionOwner(display, selection) != None;
}

bool TrayHosts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto* notice = static_cast<const SelectionNotice*>(message);
    if ((notice->responseType & 0x7f) != xfixesEventBase_ + XFixesSelectionNotify || notice->selection != selection_)
        return false;
    // A manager taking the selection names itself; one giving it up, or gone, leaves no owner.
    const bool present = notice->subtype == XFixesSetSelectionOwnerNotify && notice->owner != None;
    if (present != xembedManager_) {
        xembedManager_ = present;
        Q_EMIT changed();
    }
    return false; // the toolkit sees the notice too
}

} // namespace zeb::gui
