#include "core/device/settings_writer.h"

#include "core/device/command_set.h"
#include "core/settings/button_function.h"

namespace zeb {

void SettingsWriter::WriteAllSettings() {
    AppState& s = state_;
    ProfileSettings& p = s.settings;

    s.armed = true;
    config_.WriteCurrentProfile(s.configPath, s.currentProfile);
    config_.SaveProfile(s.configPath, kAppliedProfileSection);

    for (int i = 1; i <= kButtonCount; ++i) {
        const ButtonFunctionCode function = p.buttonFunction[i];
        s.dpiStep[i] = dpiStepFor(function);
        const std::optional<std::uint8_t> deviceCode = deviceCodeFor(function);
        if (!deviceCode)
            continue;
        SendCommand(link_, DeviceCommand::ButtonAssignment, DeviceButtonId[i], *deviceCode);
        // The first host-executed button of this write disarms host actions until the mouse confirms,
        // and is the one the start prompt asks the user to press.
        if (*deviceCode == kHostExecutedDeviceCode && s.armed) {
            s.armed = false;
            s.promptBlinkOn = true;
            s.promptButton = i;
            if (!s.promptBlinkStarted.exchange(true))
                promptBlink_.startPromptBlink();
        }
    }

    SendCommand(link_, DeviceCommand::WheelSwitch, static_cast<std::uint8_t>(p.wheelStatus.load()), 0);

    for (int k = 1; k <= kDpiLevelCount; ++k)
        s.appliedDpiValue[k] = p.dpiValue[k].load();
    s.appliedLedMode = p.ledMode.load();
    // A level outside 0..3 can only come from a hand-edited file; the mouse then gets the first level
    // with its own step rather than an index it does not have.
    std::int32_t level = p.dpiLevel;
    if (level < 0 || level >= kDpiLevelCount)
        level = 0;
    SendCommand(link_, DeviceCommand::DpiAndLight, static_cast<std::uint8_t>(level),
                dpiAndLightByte(s.appliedDpiValue[level + 1], s.appliedLedMode));

    window_.invalidateMainWindow();

    if (pointer_.pointerSpeed())
        pointer_.setPointerSpeed(pointerSpeedFor(p.pointerSpeed));
    if (pointer_.wheelScrollLines())
        pointer_.setWheelScrollLines(static_cast<std::uint8_t>(p.wheelSpeed + 1));

    SendCommand(link_, DeviceCommand::FireTime, fireTimeByte(p.fireTime), 0);

    config_.SaveProfile(s.configPath, s.currentProfile);
    if (written_)
        written_(s.currentProfile);
}

} // namespace zeb
