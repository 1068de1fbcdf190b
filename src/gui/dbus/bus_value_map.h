#pragma once

// An a{sv} argument of a call to the driver's service, unpacked no further than its first kMaxEntries
// entries. QtDBus unpacks a call's arguments into the types of the slot before the slot runs: into a
// QVariantMap, every entry of the map and every variant nested in each value, all at once. One call of
// 600,000 entries, each a byte wrapped in 16 variants (38 MB on the bus), so became half a gigabyte of
// QVariants and held the window thread for seconds before any check could refuse it. This type stops
// after kMaxEntries entries and only notes that more were sent; what was never unpacked costs nothing but
// the received message itself, which libdbus frees with the reply. An entry's value is unpacked whole,
// but D-Bus bounds its nesting (64 containers), so one entry stays small.
//
// The bound sits in the argument's type because nothing earlier can see the call: QtDBus's own filter of
// the connection's messages is the first one libdbus runs, and it takes every call, so a filter added to
// the connection afterwards never sees one.
//
// On the bus the type is a{sv}, as a QVariantMap is: callers see no difference. The window thread only
// (QtDBus unpacks a call on the thread of the object called).

#include <QDBusArgument>
#include <QMetaType>
#include <QVariantMap>

namespace zeb::gui {

struct BusValueMap {
    // Above the 22 values of a profile, so that a call with a few too many is told how many it sent.
    static constexpr qsizetype kMaxEntries = 32;

    QVariantMap values; // the entries read, the last of equal keys winning as in a QVariantMap
    bool more = false;  // the caller sent entries after the kMaxEntries read, left unread
};

QDBusArgument& operator<<(QDBusArgument& argument, const BusValueMap& map);
const QDBusArgument& operator>>(const QDBusArgument& argument, BusValueMap& map);

} // namespace zeb::gui

Q_DECLARE_METATYPE(zeb::gui::BusValueMap)
