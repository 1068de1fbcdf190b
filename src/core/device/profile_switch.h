#pragma once

// Making another profile the current one. Every way the driver changes profile goes through these two:
// the window's profile buttons select (the mouse keeps what it has until Apply), and a script's apply, the
// executor's next-profile function and the shell tool working on the files apply (select, then the full
// settings write).
//
// Threads: as the full settings write, the window thread or the executor thread; every value changed is
// atomic.

#include "core/device/settings_writer.h"
#include "core/settings/app_state.h"
#include "core/settings/config_ini.h"

#include <cstdint>

namespace zeb {

// Profile n becomes the current profile and is loaded from config.ini into memory. Nothing is sent or
// saved.
void selectProfile(AppState& state, ConfigIni& config, std::int32_t n);

// selectProfile, then the full settings write: the mouse, the desktop, CurConfig and Config6 get profile n.
WriteOutcome applyProfile(AppState& state, ConfigIni& config, SettingsWriter& writer, std::int32_t n);

} // namespace zeb
