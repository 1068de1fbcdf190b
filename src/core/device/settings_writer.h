#pragma once

// The full settings write: sends the whole current profile to the mouse, arms or disarms the start
// handshake, sets the desktop's pointer speed and wheel lines, and saves the profile twice (as the
// current profile and as Config6, the copy of what the mouse was last given). Config6 is written only
// when every report reached the mouse, so it never claims settings the mouse does not hold.
//
// An automatic switch of the profile (an application got the focus) leaves CurConfig alone: it keeps the
// profile the user chose, the one the mouse goes back to. Config6 still gets what the mouse was given.
//
// Once the driver has ended (AppState::closed) a write does nothing at all: no report, no pointer setting,
// no save, no notice; its outcome says so.
//
// Runs on the window thread, or on the executor thread for the next-profile function; two writes may
// overlap, and every shared value is atomic. Nothing here waits on the other threads.

#include "core/app/save_failure.h"
#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/settings/app_state.h"
#include "core/settings/config_ini.h"
#include "core/settings/profile_numbers.h"
#include "platform/api/pointer_settings.h"

#include <functional>

namespace zeb {

struct WriteOptions {
    // CurConfig is not written: the profile written is not the user's own choice.
    bool keepChosenProfile = false;
    // The profile was just loaded from config.ini as it stands (an application's rule switched to it): it is
    // not saved back, and Config6 only when what the mouse holds changed, so config.ini is written once at
    // most, and not at all when nothing in it changes.
    bool profileAsStored = false;
};

class SettingsWriter {
public:
    SettingsWriter(AppState& state, ConfigIni& config, DeviceLink& link, platform::PointerSettings& pointer,
                   WindowSink& window, PromptBlinkSink& promptBlink)
        : state_(state), config_(config), link_(link), pointer_(pointer), window_(window), promptBlink_(promptBlink) {}

    // Also sets AppState::settingsWriteFailed from the outcome.
    WriteOutcome WriteAllSettings(WriteOptions options = {});

    // Told the profile number at the end of every full settings write, on the writing thread (the window's
    // or the executor's). Set before those threads start.
    void setWrittenListener(std::function<void(std::int32_t profile)> listener) { written_ = std::move(listener); }

    // For ConfigIni::FactoryResetFollowUps::writeAllSettings. The writer must outlive the function.
    std::function<void()> writeAllSettingsFollowUp() {
        return [this] { WriteAllSettings(); };
    }

private:
    AppState& state_;
    ConfigIni& config_;
    DeviceLink& link_;
    platform::PointerSettings& pointer_;
    WindowSink& window_;
    PromptBlinkSink& promptBlink_;
    std::function<void(std::int32_t)> written_;
};

} // namespace zeb
