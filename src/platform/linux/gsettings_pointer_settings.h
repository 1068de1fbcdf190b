#pragma once

// PointerSettings on GNOME: the mouse speed of the desktop's settings (GSettings schema
// "org.gnome.desktop.peripherals.mouse", key "speed", -1..1), which the desktop applies to every mouse at
// once and keeps across sessions. The 1..20 scale maps onto it as relative_pointer_speed.h says.
//
// Because the value outlives the driver, the first change remembers the exact value the desktop had, and
// restorePointerSpeed() writes that back (not the middle speed) when the driver ends. The speed record is
// the exact value of the key.
//
// Wheel scroll lines: GNOME has no such setting; reported unsupported.
//
// The settings object is made at first use, from the default schema source and settings backend (dconf on
// a desktop; GSETTINGS_SCHEMA_DIR and GSETTINGS_BACKEND choose others); without the schema every call
// answers "unsupported" instead of aborting, as GSettings would. Calls are serialised; each write is
// flushed before returning, so a write at the end of the process is not lost.

#include "platform/api/pointer_settings.h"

#include <mutex>
#include <optional>
#include <string>

struct _GSettings;

namespace zeb::platform {

inline constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";
inline constexpr const char* kGnomeMouseSpeedKey = "speed";

class GSettingsPointerSettings : public PointerSettings {
public:
    explicit GSettingsPointerSettings(std::string schema = kGnomeMouseSchema, std::string key = kGnomeMouseSpeedKey)
        : schema_(std::move(schema)), key_(std::move(key)) {}
    ~GSettingsPointerSettings() override;
    GSettingsPointerSettings(const GSettingsPointerSettings&) = delete;
    GSettingsPointerSettings& operator=(const GSettingsPointerSettings&) = delete;

    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
    void restorePointerSpeed(int speedAtExit) override;
    std::optional<std::string> speedRecord() override;
    bool restoreSpeedRecord(std::string_view record) override;

private:
    _GSettings* settings(); // under mutex_; null when the schema or its key is not installed
    std::optional<double> read();
    bool write(double value);

    std::string schema_;
    std::string key_;
    std::mutex mutex_;
    _GSettings* settings_ = nullptr;
    bool tried_ = false;
    std::optional<double> original_; // the desktop's value before our first change
};

} // namespace zeb::platform
