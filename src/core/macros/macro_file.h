#pragma once

// Macro files: the user macro file per language beside the executable ("Macro_EN.dat", "Macro_CN.dat"),
// the default macros in the skin folder ("INI_EN/defMacro.dat", "INI_CN/defMacro.dat") and exchange files
// of the same form. Private-profile text, plain ASCII: section "Macros", key "macroNum" with the number of
// macros, and keys "0".."macroNum-1", each the 1064 bytes of a record as 3-digit decimal numbers.
//
// Window thread only. Reading builds the new macros aside and swaps them in under the MacroSet's lock.

#include "core/macros/macro_model.h"
#include "core/settings/app_state.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zeb {

class MessageSink;
namespace platform {
class PrivateProfile;
}

inline constexpr std::size_t kMacroValueChars = 3 * kMacroRecordBytes; // 3192

// The message shown when a macro file cannot be opened; the same in both languages.
inline constexpr std::u16string_view kMacroFileMissingText = u"找不到配置文件";

// File dialog settings for importing and exporting macros.
inline constexpr std::u16string_view kMacroFileFilter = u"All Files(*.dat)|*.dat||";
inline constexpr std::u16string_view kMacroFileDefaultExtension = u"dat";

// A byte as exactly three digits: 7 is "007", 42 is "042", 255 is "255".
std::u16string formatMacroNumber(std::uint8_t value);

// The 3192-character value of a record, and back. Reading takes the characters of each byte three at a
// time as a decimal number (leading blanks skipped, up to the first non-digit, none giving 0) and keeps
// the low 8 bits; bytes past the end of a short value read as 0.
std::u16string encodeMacroValue(const MacroRecord& record);
MacroRecord decodeMacroValue(std::u16string_view value);

std::filesystem::path userMacroPathFor(const std::filesystem::path& exeDir, Language language);
std::filesystem::path defaultMacroPathFor(const std::filesystem::path& skinsDir, Language language);

class MacroFiles {
public:
    MacroFiles(platform::PrivateProfile& ini, MessageSink& messages, MacroSet& macros)
        : ini_(ini), messages_(messages), macros_(macros) {}

    // Replaces the macros by those of the file and sets macroCount and currentMacro (the last macro).
    // A file that cannot be opened is reported and reads as no macros. A declared count outside 0..12 is
    // taken as 0 when negative and 12 when larger. Slots past the count keep what they held.
    void readMacroFile(const std::filesystem::path& path);

    // Stores macroNum and slots 0..macroCount-1 in one replacement of the file; other keys and sections
    // stay. Returns false when the file could not be written (it is then unchanged), with the reason in
    // `why` when given.
    bool writeMacroFile(const std::filesystem::path& path, std::error_code* why = nullptr);
    // writeMacroFile for a save the user asked for: a failure is shown in `language`, naming the file and
    // the reason.
    bool saveMacroFile(const std::filesystem::path& path, Language language);

    // The user macro file of the current language; set at start-up and on a language switch.
    const std::filesystem::path& userMacroPath() const { return userMacroPath_; }
    void setUserMacroPath(std::filesystem::path path) { userMacroPath_ = std::move(path); }

private:
    platform::PrivateProfile& ini_;
    MessageSink& messages_;
    MacroSet& macros_;
    std::filesystem::path userMacroPath_;
};

} // namespace zeb
