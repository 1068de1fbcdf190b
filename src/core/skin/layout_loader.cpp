/*
 * Turns the current language's layout files into SkinLayout members. Each Load method resolves its
 * file and checks it once; a missing file shows the message and starts the close routine, but the
 * load continues. It then reads each section it needs in one request and splits every value into
 * six fields. The target members are overwritten, with default cells and empty texts where fewer
 * values come back. Fields 1..4 become a cell's position and size and field 5 its label, while
 * function names keep field 0.
 */
#include "core/skin/layout_loader.h"

#include "core/text/decimal.h"
#include "platform/api/private_profile.h"

#include <string>
#include <vector>

namespace zeb {

namespace {

constexpr std::u16string_view kButtonPos = u"BUTTONPOS";
constexpr std::u16string_view kFunString = u"FUN_STRING";
constexpr std::u16string_view kEdit = u"EDIT";
constexpr std::u16string_view kMacroDisplay = u"MACRODISPLAY";

// Field 0 is not read here; wtoi stops at the first non-digit, so "12px" gives 12 and an empty
// field gives 0; the label in field 5 is kept untrimmed.
LayoutCell cellFrom(const LayoutFields& f) {
    return {wtoi(f[1]), wtoi(f[2]), wtoi(f[3]), wtoi(f[4]), f[5]};
}

LayoutRect rectFrom(const LayoutFields& f) {
    return cellFrom(f).rect();
}

} // namespace

// Example: LayoutFile::Color gives skinsDir/INI_CN/skin_color.ini for Chinese and
// skinsDir/INI_EN/skin_color_en.ini for English.
std::filesystem::path layoutFilePath(const std::filesystem::path& skinsDir, Language language, LayoutFile file) {
    const bool english = isEnglish(language);
    const char* name = nullptr;
    switch (file) {
    case LayoutFile::Main:
        name = english ? "skin_main_en.ini" : "skin_main.ini";
        break;
    case LayoutFile::Advanced:
        name = english ? "skin_advance_en.ini" : "skin_advance.ini";
        break;
    case LayoutFile::Color:
        name = english ? "skin_color_en.ini" : "skin_color.ini";
        break;
    case LayoutFile::Warning:
        name = english ? "LBWarning_en.ini" : "LBWarning.ini";
        break;
    }
    return skinsDir / (english ? "INI_EN" : "INI_CN") / name;
}

std::filesystem::path SkinLayoutLoader::pathOf(LayoutFile file) const {
    return layoutFilePath(state_.skinsDir, state_.language.load(), file);
}

// Checks a language that need not be the current one and, unlike checkFile, shows nothing and
// closes nothing; it stops at the first unreadable file.
bool SkinLayoutLoader::layoutFilesPresent(Language language) const {
    for (const LayoutFile file : {LayoutFile::Main, LayoutFile::Advanced, LayoutFile::Color, LayoutFile::Warning})
        if (!ini_.canOpenForReading(layoutFilePath(state_.skinsDir, language, file)))
            return false;
    return true;
}

bool SkinLayoutLoader::checkFile(const std::filesystem::path& file) {
    if (ini_.canOpenForReading(file))
        return true;
    messages_.showMessage(kLayoutFileMissingMessage);
    close_.closeDriver();
    return false;
}

// The malformed-value message is shown once per bad value, so one section can show it several
// times; the first six fields are still returned.
LayoutFields SkinLayoutLoader::split(std::u16string_view value) {
    SplitLayoutValue parts = splitLayoutValue(value);
    if (parts.tooManyCommas)
        messages_.showMessage(kLayoutValueMalformedMessage);
    return std::move(parts.fields);
}

LayoutFields SkinLayoutLoader::ReadLayoutValue(const std::filesystem::path& file, std::u16string_view section,
                                               std::int32_t index) {
    if (!checkFile(file))
        return {};
    // The key is the index in decimal, so index 7 reads key "7"; longer values are cut to the 259
    // characters the buffer keeps.
    return split(ini_.getString(section, formatDecimal(index), u"", kLayoutReadBufferChars, file));
}

std::vector<LayoutFields> SkinLayoutLoader::readSection(const std::filesystem::path& file, std::u16string_view section,
                                                        std::int32_t first, std::int32_t count) {
    std::vector<std::u16string> keys;
    std::vector<platform::PrivateProfile::ReadRequest> requests;
    keys.reserve(static_cast<std::size_t>(count));
    requests.reserve(static_cast<std::size_t>(count));
    // Example: first 1 and count 54 ask for keys "1" to "54" in one getStrings call, and the
    // results come back in that key order.
    for (std::int32_t i = 0; i < count; ++i)
        keys.push_back(formatDecimal(first + i));
    for (const std::u16string& key : keys)
        requests.push_back({key, u"", kLayoutReadBufferChars});
    const std::vector<std::u16string> values = ini_.getStrings(section, requests, file);
    std::vector<LayoutFields> out;
    out.reserve(values.size());
    for (const std::u16string& value : values)
        out.push_back(split(value));
    return out;
}

void SkinLayoutLoader::fillCells(std::span<LayoutCell> cells, const std::filesystem::path& file) {
    // Keys 0 .. size-1 of BUTTONPOS; every cell without a returned value is reset to an empty
    // cell, so none keeps a value from an earlier load.
    const std::vector<LayoutFields> values = readSection(file, kButtonPos, 0, static_cast<std::int32_t>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = i < values.size() ? cellFrom(values[i]) : LayoutCell{};
}

void SkinLayoutLoader::LoadMainLayout() {
    const std::filesystem::path file = pathOf(LayoutFile::Main);
    // The result is not used: after a failure the reads below still run, so every member is
    // overwritten instead of kept from before.
    checkFile(file);
    fillCells(layout_.mainCells, file);
    const std::vector<LayoutFields> names = readSection(file, kFunString, 1, kFunctionNameCount);
    for (ButtonFunctionCode code = 1; code <= kFunctionNameCount; ++code) {
        const auto i = static_cast<std::size_t>(code - 1);
        // Code c takes key c of FUN_STRING, which is names[c-1]; only field 0 is kept, the text
        // before the first comma or the whole value when it has none.
        layout_.functionNames.set(code, i < names.size() ? names[i][0] : std::u16string());
    }
}

void SkinLayoutLoader::LoadAdvancedLayout() {
    const std::filesystem::path file = pathOf(LayoutFile::Advanced);
    checkFile(file);
    fillCells(layout_.advancedCells, file);
    // Only keys 3 and 4 of EDIT name controls of the program.
    const std::vector<LayoutFields> edits = readSection(file, kEdit, 3, 2);
    const std::vector<LayoutFields> lists = readSection(file, kMacroDisplay, 1, 2);
    ControlRects& rects = layout_.controlRects;
    rects.repeatCountEdit = edits.size() > 0 ? rectFrom(edits[0]) : LayoutRect{};
    rects.macroNameEdit = edits.size() > 1 ? rectFrom(edits[1]) : LayoutRect{};
    rects.macroList = lists.size() > 0 ? rectFrom(lists[0]) : LayoutRect{};
    rects.eventList = lists.size() > 1 ? rectFrom(lists[1]) : LayoutRect{};
}

void SkinLayoutLoader::LoadColorLayout() {
    const std::filesystem::path file = pathOf(LayoutFile::Color);
    checkFile(file);
    fillCells(layout_.lightingCells, file);
}

void SkinLayoutLoader::LoadWarningLayout() {
    const std::filesystem::path file = pathOf(LayoutFile::Warning);
    checkFile(file);
    fillCells(layout_.warningCells, file);
}

} // namespace zeb
