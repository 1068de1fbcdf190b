#pragma once

// A string-list key of GSettings (e.g. org.gnome.shell enabled-extensions), read and written whole. Nothing
// when the schema is not installed or the key is not a string list. Any thread, one call at a time.

#include <optional>
#include <string>
#include <vector>

namespace zeb::platform {

class GSettingsStringList {
public:
    GSettingsStringList(std::string schema, std::string key) : schema_(std::move(schema)), key_(std::move(key)) {}

    std::optional<std::vector<std::string>> read() const;
    // Written and synced to the settings store before it returns.
    bool write(const std::vector<std::string>& values) const;

private:
    std::string schema_;
    std::string key_;
};

} // namespace zeb::platform
