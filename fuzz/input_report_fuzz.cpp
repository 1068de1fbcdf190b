// libFuzzer target for the handling of input reports: a run of reports of any length and content, with
// an executor that clears its flags now and then, never breaks the hand-over rules.
//
// Input: byte 0 picks the starting flags (bit 0 armed, bit 1 busy, bits 2-3 macroMode2); then records of
// [length, bytes...], where bit 7 of the length byte lets the executor finish before the report.

#include "core/device/input_report.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

class CountingWindow : public zeb::WindowSink {
public:
    void invalidateMainWindow() override { ++count; }
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    zeb::AppState state;
    CountingWindow window;
    state.armed = data[0] & 1;
    state.executorBusy = (data[0] & 2) != 0;
    state.settings.macroMode2 = (data[0] >> 2) & 3;
    std::size_t pos = 1;
    while (pos < size) {
        const std::uint8_t head = data[pos++];
        const std::size_t length = std::min<std::size_t>(head & 0x7F, size - pos);
        if (head & 0x80) {
            state.executorBusy = false;
            state.stopRequest = false;
        }
        const bool armedBefore = state.armed;
        const bool busyBefore = state.executorBusy;
        const std::uint8_t codeBefore = state.pressedCode;
        const int paintsBefore = window.count;
        const auto report = std::span<const std::uint8_t>(data + pos, length);
        zeb::handleInputReport(state, window, report);
        pos += length;

        if (armedBefore && !state.armed)
            std::abort(); // only a full settings write disarms
        if (busyBefore && !state.executorBusy)
            std::abort(); // only the executor clears it
        if (state.pressedCode != codeBefore &&
            (busyBefore || !state.executorBusy || state.pressedCode <= zeb::kPressEventBase))
            std::abort(); // a new code only with a hand-over of a press
        if (window.count != paintsBefore + (!armedBefore && state.armed ? 1 : 0))
            std::abort(); // a repaint exactly when the link is armed
        if (report.size() < 2 && (armedBefore != state.armed || busyBefore != state.executorBusy))
            std::abort();
    }
    return 0;
}
