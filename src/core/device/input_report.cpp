/*
 * Interprets one input report on the reader thread and updates the shared AppState. Before arming,
 * only the handshake confirmation matters. After arming, presses and releases start or stop the
 * executor according to macroMode2.
 */
#include "core/device/input_report.h"

namespace zeb {

void handleInputReport(AppState& state, WindowSink& window, std::span<const std::uint8_t> report) {
    if (report.size() < 2)
        return;
    const std::uint8_t event = report[1];
    if (state.armed) {
        const std::int32_t macroMode2 = state.settings.macroMode2;
        // Only values above 0xF0 count as presses; 0xF0 itself and 0x01..0xEF are ignored.
        if (event > kPressEventBase) {
            if (!state.executorBusy) {
                // A release read while the executor was idle asked nothing of this press.
                state.stopRequest = false;
                // stopRequest and pressedCode are set before executorBusy is raised and notified,
                // so the woken executor sees this press's code and no stale stop.
                state.pressedCode = event;
                state.executorBusy = true;
                state.executorBusy.notify_all();
            } else if (macroMode2 == 0) {
                state.stopRequest = true;
                state.stopRequest.notify_all();
            }
        } else if (event == kReleaseEvent && macroMode2 == 1) {
            state.stopRequest = true;
            state.stopRequest.notify_all();
        }
        return;
    }
    // Clearing both blink flags stops the prompt blinking once the link is armed.
    if (report[0] == kConfirmationReportId && event == kReleaseEvent) {
        state.armed = true;
        state.promptBlinkStarted = false;
        state.promptBlinkOn = false;
        window.invalidateMainWindow();
    }
}

} // namespace zeb
