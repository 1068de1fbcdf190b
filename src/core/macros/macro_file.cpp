#include "core/macros/macro_file.h"

#include "core/app/save_failure.h"
#include "core/app/sinks.h"
#include "core/text/decimal.h"
#include "platform/api/private_profile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zeb {

namespace {

constexpr std::u16string_view kSection = u"Macros";
constexpr std::u16string_view kMacroNumKey = u"macroNum";
// "macroNum" is read into a buffer of 3 characters: at most two digits.
constexpr std::size_t kMacroNumBufferChars = 3;
constexpr std::size_t kMacroValueBufferChars = kMacroValueChars + 1;

const std::array<std::u16string, kMacroSlots> kSlotKeys = [] {
    std::array<std::u16string, kMacroSlots> keys;
    for (int i = 0; i < kMacroSlots; ++i)
        keys[static_cast<std::size_t>(i)] = formatDecimal(i);
    return keys;
}();

} // namespace

std::u16string formatMacroNumber(std::uint8_t value) {
    const std::u16string digits = formatDecimal(value);
    if (value < 10)
        return u"00" + digits;
    if (value < 100)
        return u"0" + digits;
    return digits;
}

std::u16string encodeMacroValue(const MacroRecord& record) {
    const MacroRecordBytes bytes = encodeMacroRecord(record);
    std::u16string value;
    value.reserve(kMacroValueChars);
    for (const std::uint8_t byte : bytes)
        value += formatMacroNumber(byte);
    return value;
}

MacroRecord decodeMacroValue(std::u16string_view value) {
    MacroRecordBytes bytes{};
    for (std::size_t p = 0; p < kMacroRecordBytes; ++p) {
        const std::size_t at = 3 * p;
        const std::u16string_view digits = at < value.size() ? value.substr(at, 3) : std::u16string_view();
        bytes[p] = static_cast<std::uint8_t>(wtoi(digits));
    }
    return decodeMacroRecord(bytes);
}

std::filesystem::path userMacroPathFor(const std::filesystem::path& exeDir, Language language) {
    return exeDir / (isEnglish(language) ? "Macro_EN.dat" : "Macro_CN.dat");
}

std::filesystem::path defaultMacroPathFor(const std::filesystem::path& skinsDir, Language language) {
    return skinsDir / (isEnglish(language) ? "INI_EN" : "INI_CN") / "defMacro.dat";
}

void MacroFiles::readMacroFile(const std::filesystem::path& path) {
    if (!ini_.canOpenForReading(path))
        messages_.showMessage(kMacroFileMissingText);

    // One reading of the file for the count and every slot, so all of them come from the same version.
    std::array<platform::PrivateProfile::ReadRequest, 1 + kMacroSlots> requests;
    requests[0] = {kMacroNumKey, u"", kMacroNumBufferChars};
    for (std::size_t i = 0; i < kSlotKeys.size(); ++i)
        requests[1 + i] = {kSlotKeys[i], u"", kMacroValueBufferChars};
    const std::vector<std::u16string> texts = ini_.getStrings(kSection, requests, path);

    // The count is kept as 16 bits; a count beyond the 12 slots or below 0 never reaches past them.
    const auto declared = static_cast<std::int16_t>(wtoi(texts[0]));
    const auto count = static_cast<std::int16_t>(std::clamp<int>(declared, 0, kMacroSlots));
    std::array<MacroRecord, kMacroSlots> read{};
    for (int i = 0; i < count; ++i)
        read[static_cast<std::size_t>(i)] = decodeMacroValue(texts[1 + static_cast<std::size_t>(i)]);

    std::scoped_lock lock(macros_.mutex);
    std::copy_n(read.begin(), count, macros_.slots.begin());
    macros_.macroCount = count;
    macros_.currentMacro = count >= 1 ? count - 1 : 0;
}

bool MacroFiles::writeMacroFile(const std::filesystem::path& path, std::error_code* why) {
    const int count = std::clamp<int>(macros_.macroCount, 0, kMacroSlots);
    std::array<std::u16string, 1 + kMacroSlots> texts;
    std::vector<platform::PrivateProfile::Entry> entries;
    texts[0] = formatDecimal(count);
    entries.push_back({kMacroNumKey, texts[0]});
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        texts[1 + slot] = encodeMacroValue(macros_.slots[slot]);
        entries.push_back({kSlotKeys[slot], texts[1 + slot]});
    }
    return ini_.writeStrings(kSection, entries, path, why);
}

bool MacroFiles::saveMacroFile(const std::filesystem::path& path, Language language) {
    std::error_code why;
    if (writeMacroFile(path, &why))
        return true;
    messages_.showMessage(saveFailureMessage(language, {path, why}));
    return false;
}

} // namespace zeb
