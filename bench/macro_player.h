#pragma once

// The executor thread as the program runs it (raised where the system permits), on doubles for the
// settings, the mouse and the shell, playing one macro that window button 6 is assigned to, through the
// input backend a benchmark gives it.

#include "core/actions/executor_thread.h"
#include "platform/api/private_profile.h"
#include "platform/fake/memory_pointer_settings.h"
#include "platform/fake/recording_host_shell.h"
#include "platform/linux/linux_thread_priority.h"

namespace zeb::bench {

class MacroPlayer {
public:
    MacroPlayer(const MacroRecord& macro, platform::InputSynthesizer& input)
        : executor_(state_, macros_, link_, config_, writer_, sinks_, input, shell_, priority_) {
        macros_.slots[0] = macro;
        macros_.macroCount = 1;
        state_.settings.buttonFunction[6] = kFirstMacroCode;
        executor_.start();
    }
    ~MacroPlayer() { executor_.stop(); }
    MacroPlayer(const MacroPlayer&) = delete;
    MacroPlayer& operator=(const MacroPlayer&) = delete;

    // Hands a press of button 6 (press code 0xF6) to the executor, as the reader does; returns at once.
    void press() {
        state_.pressedCode = 0xF6;
        state_.executorBusy = true;
        state_.executorBusy.notify_all();
    }
    // Returns once the macro has ended.
    void waitUntilEnded() { state_.executorBusy.wait(true); }

private:
    class NoSinks : public WindowSink, public PromptBlinkSink {
    public:
        void invalidateMainWindow() override {}
        void startPromptBlink() override {}
    };

    AppState state_;
    NoSinks sinks_;
    platform::PrivateProfile ini_;
    ConfigIni config_{ini_, state_};
    platform::MemoryPointerSettings pointer_;
    DeviceLink link_;
    SettingsWriter writer_{state_, config_, link_, pointer_, sinks_, sinks_};
    MacroSet macros_;
    platform::RecordingHostShell shell_;
    platform::LinuxThreadPriority priority_;
    ExecutorThread executor_;
};

} // namespace zeb::bench
