#pragma once

// The macro recorder: while a recording runs, every keystroke of the desktop arrives as a key message
// (message id and virtual-key code; 160..165 for the left and right Shift, Ctrl and Alt keys) and is
// appended to the macro of the selected macro-list row, with the time since the previous keystroke as the
// pause between them. Window thread only; it must never block, since the captured keyboard waits for it.

#include "core/macros/macro_model.h"
#include "core/macros/macro_view.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace zeb {

class EventList;
class KeyCaptureSink;

// The key message ids: presses are KeyDown and SysKeyDown (keys held with Alt), releases KeyUp and SysKeyUp.
inline constexpr std::uint32_t kKeyDownMessage = 0x0100;
inline constexpr std::uint32_t kKeyUpMessage = 0x0101;
inline constexpr std::uint32_t kSysKeyDownMessage = 0x0104;
inline constexpr std::uint32_t kSysKeyUpMessage = 0x0105;

struct KeyMessage {
    std::uint32_t id = 0;
    std::uint32_t virtualKey = 0;

    bool operator==(const KeyMessage&) const = default;
};

inline constexpr int kMaxRecordedEvents = 216;
inline constexpr int kMaxRecordedPresses = 108;
inline constexpr int kMaxHeldKeys = 9;
inline constexpr std::int64_t kMaxRecordedPause = 65535;      // ms
inline constexpr std::int64_t kMillisecondsPerDay = 86400000; // for a clock that restarts at midnight

// Keys whose press was recorded and whose release is awaited, in the order of pressing.
class HeldKeys {
public:
    bool full() const { return count_ == kMaxHeldKeys; }
    int size() const { return count_; }
    std::uint8_t operator[](int i) const { return keys_[static_cast<std::size_t>(i)]; }
    void clear() { count_ = 0; }
    // False, and nothing stored, when the list is full.
    bool add(std::uint8_t key);
    // Removes the first entry equal to key (the later ones move up); false when there is none.
    bool remove(std::uint32_t key);

private:
    std::array<std::uint8_t, kMaxHeldKeys> keys_{};
    int count_ = 0;
};

struct RecorderState {
    bool recording = false;
    std::int32_t targetMacro = 0; // slot receiving the events
    std::int32_t recordedCount = 0;
    HeldKeys heldKeys;
    KeyMessage lastKeyMessage;      // the last key message looked at; kept from one recording to the next
    std::int64_t previousStamp = 0; // clock reading (ms) at the previous recorded event
    bool capturing = false;         // the key capture is running
};

// Milliseconds from a clock that never goes back, or from a time of day that restarts at midnight.
class MillisecondClock {
public:
    virtual ~MillisecondClock() = default;
    virtual std::int64_t nowMilliseconds() = 0;
};

class SteadyMillisecondClock : public MillisecondClock {
public:
    std::int64_t nowMilliseconds() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class MacroRecorder {
public:
    MacroRecorder(MacroSet& macros, MacroPanelView& view, EventList& eventList, RecorderState& state,
                  MillisecondClock& clock, KeyCaptureSink& capture)
        : macros_(macros), view_(view), eventList_(eventList), state_(state), clock_(clock), capture_(capture) {}

    // Clears the selected macro-list row's slot (keeping its name), turns its repeat off and starts the
    // key capture. Nothing happens when the macro list is empty.
    void startRecording();
    // Ends the capture and fixes the macro's event count. Keys still held get no release.
    void stopRecording();

    // One key message while recording; other message ids and messages while idle are ignored.
    void recordKeyMessage(const KeyMessage& message);

    // Milliseconds since the previous call, 0..65535; each call starts the next measure.
    std::int64_t elapsedSincePrevious();

    const RecorderState& state() const { return state_; }

private:
    MacroSet& macros_;
    MacroPanelView& view_;
    EventList& eventList_;
    RecorderState& state_;
    MillisecondClock& clock_;
    KeyCaptureSink& capture_;
};

} // namespace zeb
