/*
 * Selecting records n as current and loads that profile from the config file, while applying also
 * runs one full settings write and returns its outcome.
 */
#include "core/device/profile_switch.h"

namespace zeb {

void selectProfile(AppState& state, ConfigIni& config, std::int32_t n) {
    state.currentProfile = n;
    config.LoadProfile(state.configPath, n, false);
}

WriteOutcome applyProfile(AppState& state, ConfigIni& config, SettingsWriter& writer, std::int32_t n) {
    selectProfile(state, config, n);
    return writer.WriteAllSettings();
}

} // namespace zeb
