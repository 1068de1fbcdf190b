#include "core/actions/executor_thread.h"

#include "core/device/command_set.h"
#include "core/device/input_report.h"
#include "core/device/profile_switch.h"
#include "core/settings/button_function.h"
#include "core/settings/profile_numbers.h"
#include "platform/api/virtual_keys.h"

#include <array>
#include <optional>

namespace zeb {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace vk = platform::vk;

bool isExtendedMacroKey(std::uint8_t key) {
    switch (key) {
    case vk::LWin:
    case vk::RMenu:
    case vk::RControl:
    case vk::RShift:
    case vk::Apps:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
    case vk::Snapshot:
    case vk::Insert:
    case vk::Home:
    case vk::Prior:
    case vk::Next:
    case vk::End:
    case vk::Delete:
    case vk::NumLock:
    case vk::Divide:
        return true;
    default:
        return false; // the right Windows key (0x5C) included
    }
}

std::uint16_t macroScanCode(std::uint8_t key) {
    switch (key) {
    case vk::Snapshot:
        return 0x37;
    case vk::Pause:
        return 0x45;
    case vk::LWin:
        return 0x5B;
    default:
        return platform::scanCodeForVirtualKey(key);
    }
}

std::optional<platform::MouseButton> macroMouseButton(std::uint8_t key) {
    if (key < kLeftButtonKey)
        return std::nullopt;
    if (key == kLeftButtonKey)
        return platform::MouseButton::Left;
    if (key == kRightButtonKey)
        return platform::MouseButton::Right;
    return platform::MouseButton::Middle; // 242 and every code above
}

struct KeyCombination {
    ButtonFunctionCode code;
    std::uint8_t modifier;
    std::uint8_t key;
    std::chrono::milliseconds pause; // between the key's press and release
};

constexpr std::array<KeyCombination, 5> kKeyCombinations{{
    {host_function::Copy, vk::Control, 'C', 20ms},
    {host_function::Paste, vk::Control, 'V', 20ms},
    {host_function::SelectAll, vk::Control, 'A', 20ms},
    {host_function::Undo, vk::Control, 'Z', 20ms},
    {host_function::CloseWindow, vk::Menu, vk::F4, 0ms},
}};

bool enabled(const AppState& state, int levelIndex) {
    return levelIndex >= 0 && levelIndex < kDpiLevelCount && state.settings.dpiEnabled[levelIndex + 1] == 1;
}

// Keys and mouse buttons a playing macro has pressed and not yet released, to be let go when it ends.
class HeldInput {
public:
    void pressed(std::uint8_t key) { keys_[key] = true; }
    void released(std::uint8_t key) { keys_[key] = false; }
    void pressed(platform::MouseButton b) { buttons_[static_cast<std::size_t>(b)] = true; }
    void released(platform::MouseButton b) { buttons_[static_cast<std::size_t>(b)] = false; }

    void releaseAll(platform::InputSynthesizer& input) {
        for (std::size_t b = 0; b < buttons_.size(); ++b)
            if (buttons_[b])
                input.mouseButton(static_cast<platform::MouseButton>(b), false);
        for (std::size_t k = 0; k < keys_.size(); ++k)
            if (keys_[k])
                input.key(macroKeyStroke(static_cast<std::uint8_t>(k)), false);
        *this = {};
    }

private:
    std::array<bool, 256> keys_{};
    std::array<bool, 3> buttons_{};
};

} // namespace

platform::KeyStroke macroKeyStroke(std::uint8_t key) {
    return {key, macroScanCode(key), isExtendedMacroKey(key)};
}

void ExecutorThread::start() {
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ExecutorThread::stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop(); // also ends a pause (pauseUntil waits on the token)
    // A waiting executor wakes only on a change of executorBusy; it sees the stop before handling anything.
    state_.executorBusy = true;
    state_.executorBusy.notify_all();
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Stopped from this very thread only as the process ends from inside it (see ReaderThread::stop).
        thread_.detach();
        return;
    }
    thread_.join();
    state_.stopRequest = false;
    state_.executorBusy = false;
}

void ExecutorThread::run(std::stop_token stop) {
    stop_ = stop;
    priority_.raiseCurrentThread();
    while (true) {
        state_.executorBusy.wait(false);
        if (stop.stop_requested())
            return;
        handlePress(state_.pressedCode);
        // stopRequest first: once executorBusy is false the reader may hand over the next press, whose stop
        // request must survive.
        state_.stopRequest = false;
        state_.executorBusy = false;
        state_.executorBusy.notify_all(); // for whoever waits for the press to be done
        // stop() may have raised executorBusy during the press, and the line above undone it: look at the
        // stop first. A stop requested after this look raises executorBusy again, so the wait returns.
        if (stop.stop_requested())
            return;
    }
}

void ExecutorThread::handlePress(std::uint8_t pressedCode) {
    for (int i = 1; i <= kButtonCount; ++i) {
        if (pressedCode == kPressEventBase + DeviceButtonId[i]) {
            handleButton(i);
            return;
        }
    }
}

void ExecutorThread::handleButton(int button) {
    const std::int32_t step = state_.dpiStep[button];
    if (step != 0) {
        changeDpi(step);
        return;
    }
    const ButtonFunctionCode code = state_.settings.buttonFunction[button];
    if (const std::optional<int> m = macroIndexFor(code)) {
        if (const std::optional<MacroRecord> macro = macros_.playbackCopy(*m))
            playMacro(*macro);
        return; // codes of macros that do not exist do nothing
    }
    for (const KeyCombination& combination : kKeyCombinations) {
        if (combination.code == code) {
            keyCombination(combination.modifier, combination.key, combination.pause);
            return;
        }
    }
    switch (code) {
    case host_function::LightToggle:
        toggleLight();
        break;
    case host_function::VolumeMute:
        // Press and release: a press alone would auto-repeat on an X desktop and keep toggling.
        input_.key({vk::VolumeMute, 0, false}, true);
        input_.key({vk::VolumeMute, 0, false}, false);
        break;
    case host_function::ComputerFolder:
        shell_.openComputerFolder();
        break;
    case host_function::LockSession:
        shell_.lockSession();
        break;
    case host_function::Calculator:
        shell_.startCalculator();
        break;
    case host_function::Terminal:
        shell_.startTerminal();
        break;
    case host_function::NextProfile:
        nextProfile();
        break;
    default:
        break;
    }
}

void ExecutorThread::changeDpi(int direction) {
    const std::int32_t current = state_.settings.dpiLevel;
    std::int32_t level = current;
    if (direction == -1) {
        for (std::int32_t l = current - 1; l >= 0; --l) {
            if (enabled(state_, l)) {
                level = l;
                break;
            }
        }
    } else if (direction == 1) {
        for (std::int32_t l = std::max(current + 1, 0); l < kDpiLevelCount; ++l) {
            if (enabled(state_, l)) {
                level = l;
                break;
            }
        }
    } else {
        // Cycling: the next enabled level after the current one, wrapping from the last to the first; a
        // level outside 0..3 (hand-edited file) continues with the first.
        std::int32_t l = current;
        for (int tries = 0; tries < kDpiLevelCount; ++tries) {
            l = (l < 0 || l + 1 >= kDpiLevelCount) ? 0 : l + 1;
            if (enabled(state_, l)) {
                level = l;
                break;
            }
        }
    }
    state_.settings.dpiLevel = level;
    sendDpiAndLight(state_.ledOverride == 3 ? 3 : state_.appliedLedMode.load());
    window_.invalidateMainWindow();
    config_.SaveDpiLevel(state_.configPath, state_.currentProfile);
}

void ExecutorThread::toggleLight() {
    const std::uint8_t nibble = state_.ledOverride == 3 ? state_.appliedLedMode.load() : std::uint8_t{3};
    state_.ledOverride = nibble;
    sendDpiAndLight(nibble);
    window_.invalidateMainWindow();
}

void ExecutorThread::sendDpiAndLight(std::uint8_t lightNibble) {
    // A level outside 0..3 comes only from a hand-edited file; as the full settings write does, the mouse
    // then gets the first level rather than an index it does not have.
    std::int32_t level = state_.settings.dpiLevel;
    if (level < 0 || level >= kDpiLevelCount)
        level = 0;
    SendCommand(link_, DeviceCommand::DpiAndLight, static_cast<std::uint8_t>(level),
                dpiAndLightByte(state_.appliedDpiValue[level + 1], lightNibble));
}

void ExecutorThread::keyCombination(std::uint8_t modifier, std::uint8_t key, std::chrono::milliseconds pause) {
    const platform::KeyStroke mod{modifier, 0, false};
    const platform::KeyStroke stroke{key, platform::scanCodeForVirtualKey(key), false};
    input_.key(mod, true);
    input_.key(stroke, true);
    if (pause.count() > 0)
        pauseUntil(Clock::now() + pause); // the keys are released even when the thread is ending
    input_.key(stroke, false);
    input_.key(mod, false);
}

void ExecutorThread::nextProfile() {
    const std::int32_t current = state_.currentProfile;
    const std::int32_t next = current >= kLastProfile ? kFirstProfile : current + 1;
    applyProfile(state_, config_, writer_, next);
    window_.invalidateMainWindow();
}

void ExecutorThread::playMacro(const MacroRecord& macro) {
    const std::uint32_t passes = state_.settings.macroMode2 == 1 ? kHoldModePasses
                                 : macro.repeatEnabled == 0      ? 1u
                                                                 : std::uint32_t{macro.repeatCount};
    HeldInput held;
    // Each event's deadline is the previous event's deadline plus its pause, so wake-up jitter never adds
    // up over a macro or its passes; after a stall the deadlines count from the stalled event's send.
    Clock::time_point deadline = Clock::now();
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        for (int k = 0; k < macro.eventCount; ++k) {
            const MacroEvent e = macro.event(k);
            if (e.kind == MacroEventKind::Down || e.kind == MacroEventKind::Up) {
                const bool down = e.kind == MacroEventKind::Down;
                if (const std::optional<platform::MouseButton> b = macroMouseButton(e.key)) {
                    input_.mouseButton(*b, down);
                    down ? held.pressed(*b) : held.released(*b);
                } else {
                    input_.key(macroKeyStroke(e.key), down);
                    down ? held.pressed(e.key) : held.released(e.key);
                }
                const Clock::time_point sent = Clock::now();
                // A stall moves the schedule to this send; jitter below the threshold does not, so it
                // never adds up.
                if (sent - deadline > kMacroStallThreshold)
                    deadline = sent;
            }
            deadline += std::chrono::milliseconds(e.delayAfter);
            if (!pauseUntil(deadline) || state_.stopRequest) {
                held.releaseAll(input_);
                return;
            }
        }
        if (state_.stopRequest || stop_.stop_requested())
            break;
    }
    held.releaseAll(input_);
}

bool ExecutorThread::pauseUntil(Clock::time_point deadline) {
    if (stop_.stop_requested())
        return false;
    // One absolute-deadline sleep on the monotonic clock (a futex wait with an absolute timeout), which
    // the thread's 1 us timer slack lets end within tens of microseconds of the deadline; the stop token
    // ends it early. No spinning: a raised thread that spins takes a core from the game being played.
    std::unique_lock lock(pauseMutex_);
    return !pauseCv_.wait_until(lock, stop_, deadline, [] { return false; }) && !stop_.stop_requested();
}

} // namespace zeb
