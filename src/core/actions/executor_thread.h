#pragma once

// The executor: performs the functions of host-executed buttons (device code 31) when the reader hands a
// press over through AppState::executorBusy and pressedCode. Its own thread waits on executorBusy
// (atomic wait, so a press is picked up at once and an idle executor costs nothing), handles the press,
// then clears stopRequest and executorBusy and waits again.
//
// Handling window button i (the one whose DeviceButtonId + 0xF0 is pressedCode):
// - dpiStep[i] not 0: a DPI change down (-1), up (+1) or cycling (other), among the enabled levels; the
//   level is stored, sent with command 0x09 (light nibble 3 while the light toggle has it off, else the
//   applied mode), painted and saved as DPI_LEVEL of the current profile, even when it did not change;
// - otherwise buttonFunction[i]: a valid macro (41..52) is played, codes 19, 26, 31..40 perform their host
//   action, anything else does nothing.
//
// Macro playback keeps the programmed timing: every event has an absolute deadline on the steady clock
// (the previous deadline plus the previous event's pause), so late wake-ups never add up over a macro or
// its passes. The thread sleeps until each deadline (no spinning, so a playing macro costs next to no
// CPU). An event that goes out more than a timer's jitter late (a stall) moves the schedule by its
// lateness: the next event never follows it sooner than its own pause (less the jitter allowed), and the
// rest keeps its timing from there. A stop request is looked at after each event's pause and after each
// pass. When a macro ends, finished or stopped, every key and mouse button it pressed and did not release
// is released, so nothing stays held on the desktop.
//
// Threads: the executor thread alone calls handlePress (tests call it directly, without the thread). It
// reads the settings as the window thread edits them, writes settings.dpiLevel, ledOverride and, for the
// next-profile function, currentProfile and the whole profile; the macro is read through
// MacroSet::playbackCopy. stop() ends a pause at once, so the thread can always be joined.

#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/device/settings_writer.h"
#include "core/macros/macro_model.h"
#include "core/settings/app_state.h"
#include "core/settings/button_function.h"
#include "core/settings/config_ini.h"
#include "platform/api/host_shell.h"
#include "platform/api/input_synthesizer.h"
#include "platform/api/thread_priority.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zeb {

// Function codes the executor performs itself (besides the DPI steps and the macros).
namespace host_function {
inline constexpr ButtonFunctionCode LightToggle = 19;
inline constexpr ButtonFunctionCode VolumeMute = 26;
inline constexpr ButtonFunctionCode Copy = 31;        // Ctrl+C
inline constexpr ButtonFunctionCode Paste = 32;       // Ctrl+V
inline constexpr ButtonFunctionCode SelectAll = 33;   // Ctrl+A
inline constexpr ButtonFunctionCode Undo = 34;        // Ctrl+Z
inline constexpr ButtonFunctionCode CloseWindow = 35; // Alt+F4
inline constexpr ButtonFunctionCode ComputerFolder = 36;
inline constexpr ButtonFunctionCode LockSession = 37;
inline constexpr ButtonFunctionCode Calculator = 38;
inline constexpr ButtonFunctionCode Terminal = 39;
inline constexpr ButtonFunctionCode NextProfile = 40;
} // namespace host_function

// Passes a macro plays: 100000 in hold-to-repeat mode, else repeatCount when repeating, else one.
inline constexpr std::uint32_t kHoldModePasses = 100000;

// A macro event sent later than this after its deadline was held up (a slow X flush, a busy disk, a
// preempted thread) rather than merely woken late by the timer: the schedule then moves by the whole
// lateness, so the next event keeps its full pause after the late one's send and the macro goes on at its
// own pace from there. Lateness up to the threshold is timer jitter, absorbed by the absolute deadlines so
// that the macro does not drift.
inline constexpr std::chrono::microseconds kMacroStallThreshold{250};

// How a macro event's key is sent: its scan code and whether it carries the extended mark.
platform::KeyStroke macroKeyStroke(std::uint8_t key);

class ExecutorThread {
public:
    ExecutorThread(AppState& state, MacroSet& macros, DeviceLink& link, ConfigIni& config, SettingsWriter& writer,
                   WindowSink& window, platform::InputSynthesizer& input, platform::HostShell& shell,
                   platform::ThreadPriority& priority)
        : state_(state), macros_(macros), link_(link), config_(config), writer_(writer), window_(window), input_(input),
          shell_(shell), priority_(priority) {}
    ~ExecutorThread() { stop(); }
    ExecutorThread(const ExecutorThread&) = delete;
    ExecutorThread& operator=(const ExecutorThread&) = delete;

    void start(); // once
    // Ends the thread: a running macro stops within its current pause, releasing what it holds. Safe to
    // call again. Stop the reader first, so that no new press arrives meanwhile.
    void stop();

    // Performs the button whose press code (0xF0 + device button id) is `pressedCode`; nothing for a code
    // of no button. Does not touch executorBusy or stopRequest.
    void handlePress(std::uint8_t pressedCode);

private:
    void run(std::stop_token stop);
    void handleButton(int button);
    void changeDpi(int direction);
    void toggleLight();
    void sendDpiAndLight(std::uint8_t lightNibble);
    void keyCombination(std::uint8_t modifier, std::uint8_t key, std::chrono::milliseconds pause);
    void nextProfile();
    void playMacro(const MacroRecord& macro);
    // Waits until `deadline`; false when the thread is asked to end first.
    bool pauseUntil(std::chrono::steady_clock::time_point deadline);

    AppState& state_;
    MacroSet& macros_;
    DeviceLink& link_;
    ConfigIni& config_;
    SettingsWriter& writer_;
    WindowSink& window_;
    platform::InputSynthesizer& input_;
    platform::HostShell& shell_;
    platform::ThreadPriority& priority_;

    std::stop_token stop_;  // the running thread's; an empty token (direct calls) never asks to stop
    std::mutex pauseMutex_; // only for pauseCv_; nothing else is guarded by it
    std::condition_variable_any pauseCv_;
    std::jthread thread_;
};

} // namespace zeb
