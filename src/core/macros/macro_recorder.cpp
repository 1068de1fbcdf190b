#include "core/macros/macro_recorder.h"

#include "core/app/sinks.h"
#include "core/macros/event_list.h"

#include <algorithm>

namespace zeb {

bool HeldKeys::add(std::uint8_t key) {
    if (full())
        return false;
    keys_[static_cast<std::size_t>(count_++)] = key;
    return true;
}

bool HeldKeys::remove(std::uint32_t key) {
    const auto end = keys_.begin() + count_;
    const auto it = std::find_if(keys_.begin(), end, [key](std::uint8_t held) { return held == key; });
    if (it == end)
        return false;
    std::copy(it + 1, end, it);
    --count_;
    return true;
}

void MacroRecorder::startRecording() {
    view_.focusRequest = MacroControl::EventList;
    const int rows = view_.macroList.rowCount();
    if (rows == 0)
        return;
    // A pause being edited is stored before the list starts showing the recording.
    eventList_.endEdit(true);

    state_.recording = true;
    const int selected = view_.macroList.selected >= 0 ? view_.macroList.selected : 0;
    state_.targetMacro = std::clamp(selected, 0, std::min(rows, kMacroSlots) - 1);
    state_.heldKeys.clear();
    if (!state_.capturing) {
        capture_.startKeyCapture();
        state_.capturing = true;
    }
    state_.recordedCount = 0;
    {
        std::scoped_lock lock(macros_.mutex);
        MacroRecord& record = macros_.slots[static_cast<std::size_t>(state_.targetMacro)];
        record = MacroRecord{};
        setMacroName(record, view_.macroList.rows[static_cast<std::size_t>(state_.targetMacro)]);
        macros_.currentMacro = state_.targetMacro;
        record.repeatEnabled = 0;
        record.repeatCount = 1;
    }
    view_.showRepeatOff();
    eventList_.clearRows(); // also sets downRows and upRows to 0
}

void MacroRecorder::stopRecording() {
    view_.focusRequest = MacroControl::EventList;
    if (!state_.recording)
        return;
    state_.recording = false;
    {
        std::scoped_lock lock(macros_.mutex);
        macros_.slots[static_cast<std::size_t>(state_.targetMacro)].eventCount =
            static_cast<std::uint8_t>(state_.recordedCount);
    }
    if (state_.capturing) {
        capture_.stopKeyCapture();
        state_.capturing = false;
    }
}

void MacroRecorder::recordKeyMessage(const KeyMessage& message) {
    if (!state_.recording)
        return;
    const bool press = message.id == kKeyDownMessage || message.id == kSysKeyDownMessage;
    const bool release = message.id == kKeyUpMessage || message.id == kSysKeyUpMessage;
    if (!press && !release)
        return;
    if (message == state_.lastKeyMessage) // the auto-repeat of a held key
        return;
    if (state_.recordedCount >= kMaxRecordedEvents) {
        state_.lastKeyMessage = message;
        return;
    }
    // Presses beyond 108, and a tenth key held at once, are dropped; so is then their release, which
    // finds no recorded press. lastKeyMessage stays, so a repeat of the dropped key is looked at again.
    if (press && (view_.downRows >= kMaxRecordedPresses || state_.heldKeys.full()))
        return;

    const int k = state_.recordedCount;
    const auto key = static_cast<std::uint8_t>(message.virtualKey & 0xFF);
    MacroRecord& record = macros_.slots[static_cast<std::size_t>(state_.targetMacro)];
    {
        std::scoped_lock lock(macros_.mutex);
        record.events[static_cast<std::size_t>(k)].key = key;
        if (press) {
            state_.heldKeys.add(key);
            record.events[static_cast<std::size_t>(k)].kind = MacroEventKind::Down;
        } else {
            // A release whose press was not recorded (dropped, or pressed before the recording) is dropped.
            if (!state_.heldKeys.remove(message.virtualKey))
                return;
            record.events[static_cast<std::size_t>(k)].kind = MacroEventKind::Up;
        }
    }
    const auto elapsed = static_cast<std::uint16_t>(elapsedSincePrevious());
    if (k > 0) {
        std::scoped_lock lock(macros_.mutex);
        record.delayAfter[static_cast<std::size_t>(k - 1)] = elapsed;
        record.delayAfter[static_cast<std::size_t>(k)] = kDefaultEventPause;
    }
    eventList_.appendEventRows(state_.targetMacro, k);
    state_.recordedCount = k + 1;
    state_.lastKeyMessage = message;
}

std::int64_t MacroRecorder::elapsedSincePrevious() {
    const std::int64_t now = clock_.nowMilliseconds();
    std::int64_t d = now - state_.previousStamp;
    state_.previousStamp = now;
    if (d < 0) // a time-of-day clock passed midnight
        d += kMillisecondsPerDay;
    return std::clamp<std::int64_t>(d, 0, kMaxRecordedPause);
}

} // namespace zeb
