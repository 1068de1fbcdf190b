#pragma once

// The macro data: one step (MacroEvent), one macro (MacroRecord, 1064 bytes in the macro files) and the
// table of 12 macro slots (MacroSet) that the whole program shares.
//
// Threads: the window thread is the only writer of a MacroSet (files, recorder, editor, panel). It takes
// the set's mutex around every change of the slots and of macroCount, and may read without it, since
// nothing else writes. Any other thread (the executor playing a macro) reads only through playbackCopy,
// which takes the mutex. currentMacro belongs to the window thread alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zeb {

inline constexpr int kMacroSlots = 12;
inline constexpr std::size_t kMacroNameUnits = 20; // UTF-16 code units, terminator included
inline constexpr std::size_t kMacroNameMaxChars = kMacroNameUnits - 1;
inline constexpr int kMacroMaxEvents = 255;

// Mouse-button codes that share the key byte with Windows virtual-key codes.
inline constexpr std::uint8_t kLeftButtonKey = 240;
inline constexpr std::uint8_t kRightButtonKey = 241;
inline constexpr std::uint8_t kMiddleButtonKey = 242;

// Pause (ms) given to an inserted event and to the last event of a recording.
inline constexpr std::uint16_t kDefaultEventPause = 30;

// Kind byte of an event. Any other value is kept, shown without a direction mark and plays as nothing.
enum MacroEventKind : std::uint8_t { Down = 1, Up = 2 };

struct MacroEvent {
    std::uint8_t key = 0;         // virtual-key code, or 240/241/242 for the left/right/middle mouse button
    std::uint8_t kind = 0;        // MacroEventKind
    std::uint16_t delayAfter = 0; // ms to wait after this event

    bool operator==(const MacroEvent&) const = default;
};

struct MacroKeyKind {
    std::uint8_t key = 0;
    std::uint8_t kind = 0;

    bool operator==(const MacroKeyKind&) const = default;
};

struct MacroRecord {
    std::array<char16_t, kMacroNameUnits> name{}; // NUL-terminated; units after the terminator are kept as is
    std::uint8_t repeatEnabled = 0;               // 1: play repeatCount passes, 0: one pass
    std::uint16_t repeatCount = 0;
    std::uint8_t eventCount = 0; // events 0..eventCount-1 are in use
    std::array<MacroKeyKind, kMacroMaxEvents> events{};
    std::array<std::uint16_t, kMacroMaxEvents> delayAfter{};

    MacroEvent event(int k) const;
    void setEvent(int k, const MacroEvent& e);

    bool operator==(const MacroRecord&) const = default;
};

// Byte layout of a record in the macro files: the name's 40 bytes (each code unit low byte first),
// repeatEnabled, repeatCount (low, high), eventCount, then per event k: key, kind, delay low, delay high.
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kRepeatEnabledOffset = kNameOffset + 2 * kMacroNameUnits;
inline constexpr std::size_t kRepeatCountOffset = kRepeatEnabledOffset + 1;
inline constexpr std::size_t kEventCountOffset = kRepeatCountOffset + 2;
inline constexpr std::size_t kEventsOffset = kEventCountOffset + 1;
inline constexpr std::size_t kEventBytes = 4;
inline constexpr std::size_t kMacroRecordBytes = kEventsOffset + kEventBytes * kMacroMaxEvents;
static_assert(kMacroRecordBytes == 1064, "a macro record is 1064 bytes in the macro files");

using MacroRecordBytes = std::array<std::uint8_t, kMacroRecordBytes>;
MacroRecordBytes encodeMacroRecord(const MacroRecord& record);
MacroRecord decodeMacroRecord(std::span<const std::uint8_t, kMacroRecordBytes> bytes);

// The name up to its terminator (all 20 units when a record read from a file has none).
std::u16string macroName(const MacroRecord& record);

// Stores `text` with its terminator and keeps the units after the terminator as they were. Text longer
// than 19 code units is cut to 19 (18 when the 19th would be the first half of a surrogate pair), so a long
// name never reaches the other fields; text after a NUL is not kept.
void setMacroName(MacroRecord& record, std::u16string_view text);

// `text` as setMacroName would store it.
std::u16string fitMacroName(std::u16string_view text);

struct MacroSet {
    std::array<MacroRecord, kMacroSlots> slots{};
    std::int16_t macroCount = 0;   // macros 0..macroCount-1 are valid, 0..12
    std::int32_t currentMacro = 0; // the macro whose repeat settings the panel shows and changes

    // Held by the window thread while it changes anything above, and by playbackCopy.
    mutable std::mutex mutex;

    // Slot `index` when it holds a valid macro (index < macroCount), copied under the lock; none otherwise.
    std::optional<MacroRecord> playbackCopy(int index) const;

    // The name a slot holds, valid or not; empty for an index outside the 12 slots (a function code of 53
    // or more from an edited config.ini).
    std::u16string nameOf(int index) const;
};

constexpr bool isMacroSlot(int index) {
    return index >= 0 && index < kMacroSlots;
}

} // namespace zeb
