/*
 * Reads and writes a double-typed pointer speed key through GSettings, converting it to and from
 * the driver's integer speed. settings() looks the schema up once and keeps a GSettings object
 * only when the key exists with a double type; every later call returns that same result,
 * including null. setPointerSpeed saves the value it first finds in original_ so that
 * restorePointerSpeed can write it back. speedRecord and restoreSpeedRecord carry the value as
 * text. Each public method holds mutex_.
 */
#include "platform/linux/gsettings_pointer_settings.h"

#include "platform/linux/relative_pointer_speed.h"

#include <gio/gio.h>

namespace zeb::platform {

GSettingsPointerSettings::~GSettingsPointerSettings() {
    if (settings_)
        g_object_unref(settings_);
}

GSettings* GSettingsPointerSettings::settings() {
    // tried_ makes a failed lookup final for the object's lifetime, so a missing schema is not
    // searched for again on each call.
    if (tried_)
        return settings_;
    tried_ = true;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default(); // not ours: no unref
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schema_.c_str(), TRUE) : nullptr;
    if (!schema)
        return nullptr;
    bool usable = false;
    if (g_settings_schema_has_key(schema, key_.c_str())) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, key_.c_str());
        // The key must be double-typed, since the double getter and setter below are used on it.
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_DOUBLE);
        g_settings_schema_key_unref(key);
    }
    if (usable)
        settings_ = g_settings_new_full(schema, nullptr, nullptr);
    // The GSettings object keeps its own reference, so the lookup's reference is dropped here.
    g_settings_schema_unref(schema);
    return settings_;
}

std::optional<double> GSettingsPointerSettings::read() {
    GSettings* s = settings();
    if (!s)
        return std::nullopt;
    return g_settings_get_double(s, key_.c_str());
}

bool GSettingsPointerSettings::write(double value) {
    GSettings* s = settings();
    if (!s || !g_settings_set_double(s, key_.c_str(), value))
        return false;
    // dconf writes in the background; wait, so the value is stored even if the process ends next.
    g_settings_sync();
    return true;
}

std::optional<int> GSettingsPointerSettings::pointerSpeed() {
    std::scoped_lock lock(mutex_);
    const auto value = read();
    return value ? std::optional<int>(speedForRelative(*value)) : std::nullopt;
}

bool GSettingsPointerSettings::setPointerSpeed(int speed) {
    std::scoped_lock lock(mutex_);
    // Only the first change records the original; later calls keep it, so a restore returns to the
    // speed from before the driver. If that read fails, nothing is written.
    if (!original_) {
        original_ = read();
        if (!original_)
            return false;
    }
    return write(relativeSpeedFor(speed));
}

void GSettingsPointerSettings::restorePointerSpeed(int) {
    std::scoped_lock lock(mutex_);
    // When the write fails, original_ stays, so a later restore can try again.
    if (original_ && write(*original_))
        original_.reset();
}

std::optional<std::string> GSettingsPointerSettings::speedRecord() {
    std::scoped_lock lock(mutex_);
    const auto value = read();
    return value ? std::optional<std::string>(relativeSpeedText(*value)) : std::nullopt;
}

bool GSettingsPointerSettings::restoreSpeedRecord(std::string_view record) {
    std::scoped_lock lock(mutex_);
    const auto value = relativeSpeedFromText(record);
    if (!value || !write(*value))
        return false;
    // Cleared so that the next setPointerSpeed reads the restored value as its new original.
    original_.reset();
    return true;
}

} // namespace zeb::platform
