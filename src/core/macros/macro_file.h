#pragma once

// Macro files: the user macro file per language beside the executable ("Macro_EN.dat", "Macro_CN.dat"),
// the default macros in the skin folder ("INI_EN/defMacro.dat", "INI_CN/defMacro.dat") and exchange files
// of the same form. Private-profile text, plain ASCII: section "Macros", key "macroNum" with the number of
// macros, and keys "0".."macroNum-1", each the 1064 bytes of a record as 3-digit decimal numbers.
//
// Window thread only. Reading builds the new macros aside and swaps them in under the MacroSet's lock.

#include "core/macros/macro_model.h"
#include "core/settings/app_state.h"

#include <array>
#include <atomic>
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

// Checks of a macro file that is to replace the user's macros (an import, the default macros of the factory
// reset). A file passes when it has "macroNum" in section "Macros" as a number 0..12 and, for each declared
// macro, a value of exactly 3192 digits whose every 3-digit number is a byte (0..255): the form every
// macro file of either platform's tool has. The answer names the first problem found, so a caller without
// a window (a script) reports it its own way; macroImportRefusedText words it for the user.
enum class MacroFileProblem {
    None,
    CannotOpen,     // the file does not exist or cannot be read
    NotAMacroFile,  // no "macroNum" in section "Macros"
    BadCount,       // "macroNum" is not a number 0..12
    MissingMacro,   // a declared macro has no value
    WrongLength,    // a macro's value is not 3192 characters long
    NotDigits,      // a macro's value holds other characters than digits
    ByteOutOfRange, // a macro's value holds a 3-digit number above 255
};

struct MacroFileCheck {
    MacroFileProblem problem = MacroFileProblem::None;
    std::u16string count;   // the text of "macroNum" as read (BadCount, MissingMacro)
    int macro = -1;         // the key (0-based) of the macro at fault
    std::size_t length = 0; // WrongLength: the characters of the value; 3193 for any longer value

    bool ok() const { return problem == MacroFileProblem::None; }
    friend bool operator==(const MacroFileCheck&, const MacroFileCheck&) = default;
};

// A macro file read once and checked; `records` 0..count-1 hold its macros only when the check passed.
struct CheckedMacroFile {
    MacroFileCheck check;
    std::int16_t count = 0;
    std::array<MacroRecord, kMacroSlots> records{};
};

CheckedMacroFile readCheckedMacroFile(const platform::PrivateProfile& ini, const std::filesystem::path& path);
MacroFileCheck checkMacroFile(const platform::PrivateProfile& ini, const std::filesystem::path& path);

// What is wrong as a clause ("macro 2 is damaged (...)"), and the whole messages: a refused import, and
// default macros the factory reset cannot use. Both name the file.
std::u16string macroFileProblemText(const MacroFileCheck& check, Language language);
std::u16string macroImportRefusedText(const MacroFileCheck& check, Language language,
                                      const std::filesystem::path& path);
std::u16string defaultMacrosRefusedText(const MacroFileCheck& check, Language language,
                                        const std::filesystem::path& path);

class MacroFiles {
public:
    // `ended`, when given, is the driver's AppState::closed: once it is set no macro file is written.
    MacroFiles(platform::PrivateProfile& ini, MessageSink& messages, MacroSet& macros,
               const std::atomic<bool>* ended = nullptr)
        : ini_(ini), messages_(messages), macros_(macros), ended_(ended) {}

    // Replaces the macros by those of the file and sets macroCount and currentMacro (the last macro).
    // A file that cannot be opened is reported and reads as no macros. A declared count outside 0..12 is
    // taken as 0 when negative and 12 when larger. Slots past the count keep what they held.
    void readMacroFile(const std::filesystem::path& path);
    // readCheckedMacroFile through this object's INI services; nothing changes yet.
    CheckedMacroFile readChecked(const std::filesystem::path& path) const { return readCheckedMacroFile(ini_, path); }
    // The macros of a file that passed its check replace the macros, as readMacroFile does.
    void useMacros(const CheckedMacroFile& file);

    // Stores macroNum and slots 0..macroCount-1 in one replacement of the file; other keys and sections
    // stay. Returns false when the file could not be written (it is then unchanged), with the reason in
    // `why` when given: driverEndedError() once the driver has ended.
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
    const std::atomic<bool>* ended_;
    std::filesystem::path userMacroPath_;
};

} // namespace zeb
