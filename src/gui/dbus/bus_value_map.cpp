/*
 * Packs and unpacks BusValueMap as a D-Bus a{sv} map. Writing sends every entry. Reading stops
 * after kMaxEntries entries and sets `more` when any entries remain.
 */
#include "gui/dbus/bus_value_map.h"

#include <QDBusVariant>

namespace zeb::gui {

QDBusArgument& operator<<(QDBusArgument& argument, const BusValueMap& map) {
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    for (auto it = map.values.begin(); it != map.values.end(); ++it) {
        argument.beginMapEntry();
        argument << it.key() << QDBusVariant(it.value());
        argument.endMapEntry();
    }
    argument.endMap();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusValueMap& map) {
    map.values.clear();
    map.more = false;
    qsizetype read = 0;
    argument.beginMap();
    while (!argument.atEnd()) {
        // With kMaxEntries 32, a map of 40 entries reads 32 into values, meets the 33rd here, sets
        // more and leaves the last 8 unread.
        if (read == BusValueMap::kMaxEntries) {
            // Leaving the map here is safe: endMap() goes on after the whole map, unread or not.
            map.more = true;
            break;
        }
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        // A repeated key overwrites the earlier value but still counts toward the bound, so
        // duplicates cannot lengthen the read.
        map.values.insert(key, value.variant());
        ++read;
    }
    argument.endMap();
    return argument;
}

} // namespace zeb::gui
