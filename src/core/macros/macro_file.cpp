/*
 * Reads and writes a macro file's [Macros] section through platform::PrivateProfile. macroNum
 * holds the count, and one key per slot, named by its number, holds that record with every byte
 * written as three decimal digits. readMacroFile loads leniently, clamping the count and decoding
 * whatever each value holds. readCheckedMacroFile instead checks the count and every value before
 * decoding and reports the first problem as a MacroFileCheck, which the text functions turn into
 * English or Chinese messages. useMacros copies records into the shared MacroSet under its mutex,
 * and writing is refused once the flag ended_ points to is set.
 */
#include "core/macros/macro_file.h"

#include "core/app/save_failure.h"
#include "core/app/sinks.h"
#include "core/text/decimal.h"
#include "core/text/file_message.h"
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
// Like the count's buffer, one character more than the text it is to hold, so a full value is read
// whole.
constexpr std::size_t kMacroValueBufferChars = kMacroValueChars + 1;

// Built once at start-up: slot i's key is its decimal number, "0" for the first slot.
const std::array<std::u16string, kMacroSlots> kSlotKeys = [] {
    std::array<std::u16string, kMacroSlots> keys;
    for (int i = 0; i < kMacroSlots; ++i)
        keys[static_cast<std::size_t>(i)] = formatDecimal(i);
    return keys;
}();

} // namespace

// Pads every byte to three digits, so values can be split at fixed places: 7 gives "007", 42 gives
// "042" and 200 gives "200".
std::u16string formatMacroNumber(std::uint8_t value) {
    const std::u16string digits = formatDecimal(value);
    if (value < 10)
        return u"00" + digits;
    if (value < 100)
        return u"0" + digits;
    return digits;
}

// Three characters per byte, so the value holds 3 × kMacroRecordBytes characters.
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
        // No checks here: bytes past a short value's end are read from empty text, and numbers
        // above 255 are cut to 8 bits, so "300" becomes 44.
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
    // A file that cannot be opened is reported, yet reading goes on with the request defaults.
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
    CheckedMacroFile read;
    read.count = static_cast<std::int16_t>(std::clamp<int>(declared, 0, kMacroSlots));
    for (int i = 0; i < read.count; ++i)
        read.records[static_cast<std::size_t>(i)] = decodeMacroValue(texts[1 + static_cast<std::size_t>(i)]);
    // Slots past the count stay default-constructed in read, and useMacros copies only count of
    // them.
    useMacros(read);
}

void MacroFiles::useMacros(const CheckedMacroFile& file) {
    // Clamped again because a CheckedMacroFile may come from readCheckedMacroFile as well as from
    // readMacroFile.
    const auto count = static_cast<std::int16_t>(std::clamp<int>(file.count, 0, kMacroSlots));
    std::scoped_lock lock(macros_.mutex);
    // Slots past count keep their previous records; only macroCount marks them as unused.
    std::copy_n(file.records.begin(), count, macros_.slots.begin());
    macros_.macroCount = count;
    // The last loaded macro becomes current, and an empty set leaves 0.
    macros_.currentMacro = count >= 1 ? count - 1 : 0;
}

bool MacroFiles::writeMacroFile(const std::filesystem::path& path, std::error_code* why) {
    // A null ended_ means writing is never refused for this reason.
    if (ended_ && *ended_) {
        if (why)
            *why = driverEndedError();
        return false;
    }
    // Only the first count slots are written, with count kept within the slots whatever macroCount
    // holds.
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

// Any failure reason, the driver-ended error included, is shown in a message; the caller learns
// only true or false.
bool MacroFiles::saveMacroFile(const std::filesystem::path& path, Language language) {
    std::error_code why;
    if (writeMacroFile(path, &why))
        return true;
    messages_.showMessage(saveFailureMessage(language, {path, why}));
    return false;
}

namespace {

// The check reads "macroNum" and the values whole, one character more than a valid value has, so a count
// or a record that is too long is seen rather than cut.
constexpr std::size_t kCheckCountChars = 16;
// Two more than a value: the extra character that reveals an overlong value, plus the terminator.
constexpr std::size_t kCheckValueBufferChars = kMacroValueChars + 2;

bool allDigits(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

MacroFileCheck macroProblem(MacroFileProblem problem, std::u16string_view count = {}, int macro = -1,
                            std::size_t length = 0) {
    return {problem, std::u16string(count), macro, length};
}

// The checks run in order and the first failure wins: the count, then for each declared macro its
// presence, length, digits and byte range.
MacroFileCheck checkMacroTexts(const std::vector<std::u16string>& texts, int& count) {
    const std::u16string& declared = texts[0];
    if (declared.empty())
        return macroProblem(MacroFileProblem::NotAMacroFile);
    // At most two characters, all digits: "7" gives 7, while "012" or "-1" give -1 and thus
    // BadCount.
    count = declared.size() <= 2 && allDigits(declared) ? wtoi(declared) : -1;
    if (count < 0 || count > kMacroSlots)
        return macroProblem(MacroFileProblem::BadCount, declared);
    for (int i = 0; i < count; ++i) {
        const std::u16string& value = texts[1 + static_cast<std::size_t>(i)];
        if (value.empty())
            return macroProblem(MacroFileProblem::MissingMacro, declared, i);
        if (value.size() != kMacroValueChars)
            return macroProblem(MacroFileProblem::WrongLength, declared, i, value.size());
        if (!allDigits(value))
            return macroProblem(MacroFileProblem::NotDigits, declared, i);
        // Each three-digit group must fit a byte, so "255" passes and "256" fails; the earlier
        // length check keeps every group whole.
        for (std::size_t at = 0; at < kMacroValueChars; at += 3)
            if (wtoi(std::u16string_view(value).substr(at, 3)) > 255)
                return macroProblem(MacroFileProblem::ByteOutOfRange, declared, i);
    }
    return {};
}

} // namespace

// Unlike readMacroFile, an unreadable or faulty file yields no records: count stays as
// constructed, and check names the problem.
CheckedMacroFile readCheckedMacroFile(const platform::PrivateProfile& ini, const std::filesystem::path& path) {
    CheckedMacroFile file;
    if (!ini.canOpenForReading(path)) {
        file.check = macroProblem(MacroFileProblem::CannotOpen);
        return file;
    }
    std::array<platform::PrivateProfile::ReadRequest, 1 + kMacroSlots> requests;
    requests[0] = {kMacroNumKey, u"", kCheckCountChars + 1};
    for (std::size_t i = 0; i < kSlotKeys.size(); ++i)
        requests[1 + i] = {kSlotKeys[i], u"", kCheckValueBufferChars};
    const std::vector<std::u16string> texts = ini.getStrings(kSection, requests, path);

    int count = 0;
    file.check = checkMacroTexts(texts, count);
    if (!file.check.ok())
        return file;
    // Only a file that passed every check reaches decoding, so no byte is cut and no value is
    // short.
    file.count = static_cast<std::int16_t>(count);
    for (int i = 0; i < count; ++i)
        file.records[static_cast<std::size_t>(i)] = decodeMacroValue(texts[1 + static_cast<std::size_t>(i)]);
    return file;
}

MacroFileCheck checkMacroFile(const platform::PrivateProfile& ini, const std::filesystem::path& path) {
    return readCheckedMacroFile(ini, path).check;
}

std::u16string macroFileProblemText(const MacroFileCheck& check, Language language) {
    const bool en = isEnglish(language);
    // Problems that name a macro carry its 0-based index, which is shown from 1: index 2 reads
    // "macro 3".
    const std::u16string macro = formatDecimal(check.macro + 1);
    switch (check.problem) {
    case MacroFileProblem::None:
        return {};
    case MacroFileProblem::CannotOpen:
        return en ? u"the file cannot be read" : u"无法读取该文件";
    case MacroFileProblem::NotAMacroFile:
        return en ? u"it is not a macro file (it has no macroNum in a [Macros] section)"
                  : u"它不是宏文件（[Macros] 节中没有 macroNum）";
    case MacroFileProblem::BadCount:
        return en ? u"macroNum=" + check.count + u" is not a number of macros from 0 to 12"
                  : u"macroNum=" + check.count + u" 不是 0 到 12 之间的宏数量";
    case MacroFileProblem::MissingMacro:
        return en ? u"it declares " + check.count + u" macros but macro " + macro + u" is missing"
                  : u"它声明了 " + check.count + u" 个宏，但缺少第 " + macro + u" 个宏";
    case MacroFileProblem::WrongLength:
        // A value longer than 3192 characters is read one character past them, so its length is not known.
        if (check.length > kMacroValueChars)
            return en ? u"macro " + macro + u" is damaged (more than 3192 characters)"
                      : u"第 " + macro + u" 个宏已损坏（超过 3192 个字符）";
        return en ? u"macro " + macro + u" is damaged (" + formatDecimal(static_cast<std::int64_t>(check.length)) +
                        u" characters instead of 3192)"
                  : u"第 " + macro + u" 个宏已损坏（长度为 " + formatDecimal(static_cast<std::int64_t>(check.length)) +
                        u" 个字符，应为 3192）";
    case MacroFileProblem::NotDigits:
        return en ? u"macro " + macro + u" is damaged (it holds characters other than digits)"
                  : u"第 " + macro + u" 个宏已损坏（含有非数字字符）";
    case MacroFileProblem::ByteOutOfRange:
        return en ? u"macro " + macro + u" is damaged (it holds a number above 255)"
                  : u"第 " + macro + u" 个宏已损坏（含有大于 255 的数）";
    }
    return {};
}

// Builds only the text of the refusal, made of the import words, the path and the problem in the
// chosen language.
std::u16string macroImportRefusedText(const MacroFileCheck& check, Language language,
                                      const std::filesystem::path& path) {
    const bool en = isEnglish(language);
    return fileMessage(en,
                       en ? FileMessageWords{u"Cannot import ", u"", u"The macros are unchanged."}
                          : FileMessageWords{u"无法导入", u"", u"宏未改变。"},
                       path, macroFileProblemText(check, language));
}

// Same layout as the import refusal, with words that say the default macros file could not be used
// and the user's macros are kept.
std::u16string defaultMacrosRefusedText(const MacroFileCheck& check, Language language,
                                        const std::filesystem::path& path) {
    const bool en = isEnglish(language);
    return fileMessage(en,
                       en ? FileMessageWords{u"The default macros ", u" cannot be used", u"Your macros are unchanged."}
                          : FileMessageWords{u"无法使用默认宏", u"", u"您的宏未改变。"},
                       path, macroFileProblemText(check, language));
}

} // namespace zeb
