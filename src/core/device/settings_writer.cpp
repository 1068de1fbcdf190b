#include "core/device/settings_writer.h"

#include "core/device/command_set.h"
#include "core/settings/button_function.h"

namespace zeb {

WriteOutcome SettingsWriter::WriteAllSettings(WriteOptions options) {
    AppState& s = state_;
    ProfileSettings& p = s.settings;
    WriteOutcome outcome;
    // The close routine has told the mouse the host has gone and set the pointer speed for the desktop's
    // next user: a flow that resumes after it changes neither, nor the files. Checking once here is enough:
    // the flag is set on the window thread after the executor (the only other writer) has stopped, and
    // nothing below waits in an event loop where the close routine could run.
    if (s.closed) {
        outcome.reachedMouse = false;
        outcome.failedSave = {s.configPath, driverEndedError()};
        return outcome;
    }
    auto save = [&outcome](SaveResult result) {
        if (outcome.failedSave.ok())
            outcome.failedSave = std::move(result);
    };
    auto send = [&](DeviceCommand command, std::uint8_t p1, std::uint8_t p2) {
        if (!SendCommand(link_, command, p1, p2))
            outcome.reachedMouse = false;
    };

    s.armed = true;
    if (!options.keepChosenProfile)
        save(config_.WriteCurrentProfile(s.configPath, s.currentProfile));

    for (int i = 1; i <= kButtonCount; ++i) {
        const ButtonFunctionCode function = p.buttonFunction[i];
        s.dpiStep[i] = dpiStepFor(function);
        const std::optional<std::uint8_t> deviceCode = deviceCodeFor(function);
        if (!deviceCode)
            continue;
        send(DeviceCommand::ButtonAssignment, DeviceButtonId[i], *deviceCode);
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

    send(DeviceCommand::WheelSwitch, static_cast<std::uint8_t>(p.wheelStatus.load()), 0);

    for (int k = 1; k <= kDpiLevelCount; ++k)
        s.appliedDpiValue[k] = p.dpiValue[k].load();
    s.appliedLedMode = p.ledMode.load();
    // A level outside 0..3 can only come from a hand-edited file; the mouse then gets the first level
    // with its own step rather than an index it does not have.
    std::int32_t level = p.dpiLevel;
    if (level < 0 || level >= kDpiLevelCount)
        level = 0;
    send(DeviceCommand::DpiAndLight, static_cast<std::uint8_t>(level),
         dpiAndLightByte(s.appliedDpiValue[level + 1], s.appliedLedMode));

    window_.invalidateMainWindow();

    if (pointer_.pointerSpeed())
        pointer_.setPointerSpeed(pointerSpeedFor(p.pointerSpeed));
    if (pointer_.wheelScrollLines())
        pointer_.setWheelScrollLines(static_cast<std::uint8_t>(p.wheelSpeed + 1));

    send(DeviceCommand::FireTime, fireTimeByte(p.fireTime), 0);

    // Config6 is the record of what the mouse holds: kept as it was when the mouse did not get it all.
    if (outcome.reachedMouse) {
        s.appliedProfile = s.currentProfile.load();
        if (!options.profileAsStored || !config_.StoredProfileMatches(s.configPath, kAppliedProfileSection))
            save(config_.SaveProfile(s.configPath, kAppliedProfileSection));
    }
    if (!options.profileAsStored)
        save(config_.SaveProfile(s.configPath, s.currentProfile));

    if (written_)
        written_(s.currentProfile);

    if (s.settingsWriteFailed.exchange(!outcome.ok()) != !outcome.ok())
        window_.invalidateMainWindow();
    return outcome;
}

} // namespace zeb
