#pragma once

// What the user is told when a save did not reach its file (a full disk, a read-only file or folder) or
// the settings did not reach the mouse. The core shows it through its MessageSink; window thread.

#include "core/settings/app_state.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zeb {

// The outcome of writing one file: the file and, when it failed, the system's reason (the file is then
// unchanged).
struct SaveResult {
    std::filesystem::path file;
    std::error_code error;

    bool ok() const { return !error; }
};

// The reason a save, or a full settings write, gives once the driver has ended (AppState::closed): it was not
// tried, and the file is unchanged.
inline std::error_code driverEndedError() {
    return std::make_error_code(std::errc::operation_canceled);
}

// What a full settings write achieved, for the window thread to tell the user.
struct WriteOutcome {
    bool reachedMouse = true; // the mouse accepted every report
    SaveResult failedSave;    // the first save that did not reach config.ini; ok() when all did

    bool ok() const { return reachedMouse && failedSave.ok(); }
};

// "Could not save <file>: <reason>." in the language (English unless it is 0), with what was kept.
std::u16string saveFailureMessage(Language language, const SaveResult& failure);

// The reason alone, in the language: the usual causes in words of their own, anything else as the
// system describes it.
std::u16string saveFailureReason(Language language, const std::error_code& error);

// For scripts and logs, in English: "cannot write <file>", and ": <reason>" when the reason is known.
std::string cannotWriteText(const SaveResult& failure);

// The full settings write could not give the mouse every report.
std::u16string mouseNotReachedMessage(Language language);

// For scripts, in English, one line: why a script's apply failed (the first save that failed, else the mouse
// that did not take the whole profile); empty when it did not fail. The same text whether the apply went
// through the running driver or the shell tool wrote the files and the mouse itself.
std::string failedApplyText(const WriteOutcome& outcome);

} // namespace zeb
