#pragma once

// PointerSettings on KDE Plasma (Wayland): the pointer acceleration of KWin's input devices, set over
// D-Bus (service "org.kde.KWin"; the manager /org/kde/KWin/InputDevice lists the devices in
// "devicesSysNames", each device is /org/kde/KWin/InputDevice/<event node> with the interface
// "org.kde.KWin.InputDevice" and its property "pointerAcceleration", -1..1). KWin keeps the value per
// device and stores it across sessions.
//
// The speed applies to every mouse: each device that is a pointer, not a touchpad, and supports
// acceleration (GNOME's mouse speed covers the same devices). Reading answers the first such device's.
// The 1..20 scale maps onto -1..1 as relative_pointer_speed.h says. Each device's exact value before its
// first change is remembered, and restorePointerSpeed() writes those back when the driver ends. The speed
// record lists every such device with its exact value ("event5=0.25 event7=-0.5"); putting it back
// writes the devices KWin still has and leaves out the ones unplugged since.
//
// Wheel scroll lines: not offered here; reported unsupported.
//
// The bus connection is made at first use (an address, or the session bus) and kept; a lost bus never ends
// the process. Every call waits at most kCallTimeout for KWin. Calls are serialised.

#include "platform/api/pointer_settings.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _GDBusConnection;

namespace zeb::platform {

class KWinPointerSettings : public PointerSettings {
public:
    static constexpr std::chrono::milliseconds kCallTimeout{2000};

    // `busAddress` empty: the session bus.
    explicit KWinPointerSettings(std::string busAddress = {}) : busAddress_(std::move(busAddress)) {}
    ~KWinPointerSettings() override;
    KWinPointerSettings(const KWinPointerSettings&) = delete;
    KWinPointerSettings& operator=(const KWinPointerSettings&) = delete;

    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
    void restorePointerSpeed(int speedAtExit) override;
    std::optional<std::string> speedRecord() override;
    bool restoreSpeedRecord(std::string_view record) override;

private:
    struct Mouse {
        std::string sysName;
        double acceleration = 0;
    };

    _GDBusConnection* connection(); // under mutex_
    std::vector<Mouse> mice();      // under mutex_
    bool writeAcceleration(const std::string& sysName, double value);

    std::string busAddress_;
    std::mutex mutex_;
    _GDBusConnection* connection_ = nullptr;
    bool tried_ = false;
    std::map<std::string, double> originals_; // per device: its value before our first change
};

} // namespace zeb::platform
