/*
 * Reads and writes a GSettings string-list key whole, opening a fresh settings object for each
 * call through open(). open() looks the schema up in the default schema source and checks that the
 * key exists with the string-array type. When either check fails, read() gives nothing and write()
 * gives false, and GSettings is never asked for an unknown schema or key.
 */
#include "platform/linux/gsettings_string_list.h"

#include <gio/gio.h>

#include <memory>

namespace zeb::platform {

namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

Settings open(const std::string& schemaId, const std::string& key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default(); // not ours: no unref
    // TRUE also searches the parent sources of the default one.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE) : nullptr;
    if (!schema)
        return nullptr;
    bool usable = false;
    if (g_settings_schema_has_key(schema, key.c_str())) {
        GSettingsSchemaKey* found = g_settings_schema_get_key(schema, key.c_str());
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(found), G_VARIANT_TYPE_STRING_ARRAY);
        g_settings_schema_key_unref(found);
    }
    // Built from the looked-up schema object rather than from the id; the schema reference taken
    // by the lookup is released next in either case.
    Settings settings(usable ? g_settings_new_full(schema, nullptr, nullptr) : nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

} // namespace

std::optional<std::vector<std::string>> GSettingsStringList::read() const {
    const Settings settings = open(schema_, key_);
    if (!settings)
        return std::nullopt;
    gchar** values = g_settings_get_strv(settings.get(), key_.c_str());
    std::vector<std::string> result;
    // A null array leaves the result empty.
    for (gchar** value = values; value && *value; ++value)
        result.emplace_back(*value);
    g_strfreev(values);
    return result;
}

bool GSettingsStringList::write(const std::vector<std::string>& values) const {
    const Settings settings = open(schema_, key_);
    if (!settings)
        return false;
    std::vector<const gchar*> list;
    for (const std::string& value : values)
        list.push_back(value.c_str());
    // g_settings_set_strv reads until this null entry; the pointers borrow from `values`, which
    // outlives the call.
    list.push_back(nullptr);
    if (!g_settings_set_strv(settings.get(), key_.c_str(), list.data()))
        return false;
    // dconf writes in the background; wait, so the list is stored even if the process ends next.
    g_settings_sync();
    return true;
}

} // namespace zeb::platform
