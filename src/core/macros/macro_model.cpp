/*
 * Converts macro records to and from the 1064-byte file layout and keeps names within their
 * 20-unit field. A record keeps each event as a key/kind pair plus a separate delay array, and
 * event and setEvent join and split those two arrays at the same index. Of the MacroSet helpers,
 * playbackCopy copies a slot under the set's mutex for other threads, while nameOf reads a name
 * without the lock.
 */
#include "core/macros/macro_model.h"

#include <algorithm>

namespace zeb {

MacroEvent MacroRecord::event(int k) const {
    const auto i = static_cast<std::size_t>(k);
    return {events[i].key, events[i].kind, delayAfter[i]};
}

void MacroRecord::setEvent(int k, const MacroEvent& e) {
    const auto i = static_cast<std::size_t>(k);
    events[i] = {e.key, e.kind};
    delayAfter[i] = e.delayAfter;
}

// Every byte is written, including events past eventCount and name units after the terminator, so
// decoding the result gives back an equal record. Multi-byte values go low byte first: repeatCount
// 300 (0x012C) becomes 0x2C, then 0x01.
MacroRecordBytes encodeMacroRecord(const MacroRecord& record) {
    MacroRecordBytes bytes{};
    for (std::size_t i = 0; i < kMacroNameUnits; ++i) {
        bytes[kNameOffset + 2 * i] = static_cast<std::uint8_t>(record.name[i] & 0xFF);
        bytes[kNameOffset + 2 * i + 1] = static_cast<std::uint8_t>(record.name[i] >> 8);
    }
    bytes[kRepeatEnabledOffset] = record.repeatEnabled;
    bytes[kRepeatCountOffset] = static_cast<std::uint8_t>(record.repeatCount & 0xFF);
    bytes[kRepeatCountOffset + 1] = static_cast<std::uint8_t>(record.repeatCount >> 8);
    bytes[kEventCountOffset] = record.eventCount;
    for (std::size_t k = 0; k < kMacroMaxEvents; ++k) {
        // Events start at byte 44 and take 4 bytes each, so event 254 ends at byte 1063, the
        // record's last.
        const std::size_t at = kEventsOffset + kEventBytes * k;
        bytes[at] = record.events[k].key;
        bytes[at + 1] = record.events[k].kind;
        bytes[at + 2] = static_cast<std::uint8_t>(record.delayAfter[k] & 0xFF);
        bytes[at + 3] = static_cast<std::uint8_t>(record.delayAfter[k] >> 8);
    }
    return bytes;
}

MacroRecord decodeMacroRecord(std::span<const std::uint8_t, kMacroRecordBytes> bytes) {
    auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    MacroRecord record;
    for (std::size_t i = 0; i < kMacroNameUnits; ++i)
        record.name[i] = static_cast<char16_t>(word(kNameOffset + 2 * i));
    record.repeatEnabled = bytes[kRepeatEnabledOffset];
    record.repeatCount = word(kRepeatCountOffset);
    record.eventCount = bytes[kEventCountOffset];
    for (std::size_t k = 0; k < kMacroMaxEvents; ++k) {
        const std::size_t at = kEventsOffset + kEventBytes * k;
        record.events[k] = {bytes[at], bytes[at + 1]};
        record.delayAfter[k] = word(at + 2);
    }
    return record;
}

std::u16string macroName(const MacroRecord& record) {
    const auto end = std::find(record.name.begin(), record.name.end(), u'\0');
    return std::u16string(record.name.begin(), end);
}

std::u16string fitMacroName(std::u16string_view text) {
    // The text is cut at its first NUL before it is measured, so "ab\0cd" is stored as "ab".
    text = text.substr(0, text.find(u'\0'));
    if (text.size() <= kMacroNameMaxChars)
        return std::u16string(text);
    // Example: 25 units whose 19th is a high surrogate keep only 18 units, so the pair is dropped
    // whole.
    std::size_t length = kMacroNameMaxChars;
    const char16_t last = text[length - 1];
    if (last >= 0xD800 && last <= 0xDBFF) // do not keep half of a character outside the basic plane
        --length;
    return std::u16string(text.substr(0, length));
}

void setMacroName(MacroRecord& record, std::u16string_view text) {
    const std::u16string fitted = fitMacroName(text);
    std::copy(fitted.begin(), fitted.end(), record.name.begin());
    // The terminator lands at index 19 at most, the field's last unit; units after it are not
    // touched.
    record.name[fitted.size()] = u'\0';
}

std::optional<MacroRecord> MacroSet::playbackCopy(int index) const {
    std::scoped_lock lock(mutex);
    // An index inside the 12 slots but at or past macroCount still gives none, so a playing thread
    // never gets an unused slot.
    if (index < 0 || index >= macroCount || !isMacroSlot(index))
        return std::nullopt;
    return slots[static_cast<std::size_t>(index)];
}

std::u16string MacroSet::nameOf(int index) const {
    if (!isMacroSlot(index))
        return {};
    return macroName(slots[static_cast<std::size_t>(index)]);
}

} // namespace zeb
