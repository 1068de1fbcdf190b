// libFuzzer target for the recorder: a stream of key messages, clock steps, record/stop clicks and event
// list commands. Whatever arrives, a recording keeps within 216 events and 108 presses, never holds more
// than 9 keys, shows exactly the events it recorded, and every release it records has its press.

#include "core/macros/key_names.h"
#include "core/macros/macro_subsystem.h"
#include "core/ui/cell_ids.h"
#include "macro_fuzz_support.h"
#include "platform/api/private_profile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace zeb;

// Cheap checks after every step; the rows themselves are compared when the recording stops.
void checkRecording(const MacroSubsystem& m) {
    const RecorderState& r = m.recorderState;
    if (r.recordedCount > kMaxRecordedEvents || m.view.downRows > kMaxRecordedPresses ||
        r.heldKeys.size() > kMaxHeldKeys || m.view.eventList.rowCount() != std::max(2 * r.recordedCount - 1, 0))
        std::abort();
}

void checkShown(const MacroSubsystem& m, const MacroRecord& record) {
    if (m.view.eventList.rows != rowTexts(record, 1))
        std::abort();
}

void checkPairs(const MacroRecord& record) {
    std::array<int, 256> held{};
    for (int k = 0; k < record.eventCount; ++k) {
        const MacroEvent e = record.event(k);
        if (e.kind == Down)
            ++held[e.key];
        else if (e.kind == Up && held[e.key]-- == 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint32_t kIds[] = {kKeyDownMessage, kKeyUpMessage, kSysKeyDownMessage, kSysKeyUpMessage};
    AppState state;
    state.language = 1;
    platform::PrivateProfile ini;
    fuzz::QuietMessages messages;
    fuzz::QuietWindow window;
    fuzz::QuietCapture capture;
    fuzz::InputClock clock;
    MacroSubsystem m(state, ini, messages, window, capture, clock);
    for (int i = 0; i < 3; ++i) {
        m.view.nameText = u"macro" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    }

    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        const std::uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        switch (op % 8) {
        case 0:
        case 1:
        case 2:
        case 3: // a key message; now and then a code above 8 bits
            clock.now += b;
            m.recorder.recordKeyMessage({kIds[op % 4], a | (op >= 0xF0 ? 0x100u : 0u)});
            break;
        case 4: // a message that is no keystroke
            m.recorder.recordKeyMessage({static_cast<std::uint32_t>(a) << 4, b});
            break;
        case 5: // the clock jumps, or restarts at midnight
            clock.now = (op & 0x80) ? (clock.now + std::int64_t{a} * 1000 * b) % kMillisecondsPerDay : a;
            break;
        case 6: {
            const bool wasRecording = m.recorderState.recording;
            const int target = m.recorderState.targetMacro;
            if (!wasRecording)
                m.panel.onMacroListRowClicked(a % 4);
            m.panel.onAdvancedCell(advanced_cells::kRecordCell);
            if (wasRecording) {
                checkPairs(m.macros.slots[static_cast<std::size_t>(target)]);
                checkShown(m, m.macros.slots[static_cast<std::size_t>(target)]);
            }
            break;
        }
        case 7: // the event list's context menu
            if (m.eventList.onRightClick({5, a * 4, 0, 0, 100, 1024, 4, 0})) {
                if (b % 3 == 0)
                    m.eventList.insertEvent(b & 8 ? InsertPlace::After : InsertPlace::Before, 240 + b % 3,
                                            b & 16 ? Down : Up);
                else if (b % 3 == 1)
                    m.eventList.deleteEvent();
                else
                    m.eventList.modifyDelay(), m.eventList.endEdit(b & 32);
            }
            break;
        }
        if (m.recorderState.recording)
            checkRecording(m);
    }
    return 0;
}
