#pragma once

// The application rules: which of the five profiles the mouse gets while an application has the focus,
// and the switch of the whole feature. They live in a file of their own beside config.ini
// ("app-profiles.ini" in the user's folder), so config.ini stays exactly what the Windows tool reads and
// writes, and the factory reset (which rebuilds config.ini) leaves them alone.
//
// The file is an INI file written through PrivateProfile (each write replaces the file whole, under the
// file's write lock shared with every other writer):
//
//   [AppProfiles]
//   Version=1
//   Enabled=1
//   Count=2
//   Name1=game.exe
//   Profile1=3
//   Name2=blender
//   Profile2=2
//
// A file that is not of this form (another program's, a newer version's, or hand-edited into nonsense)
// is reported and read as no rules at all: never part of it. Such a file is also never written over; the
// user is told to fix or remove it. A missing or empty file is no rules, the feature on.
//
// Any thread; each call opens and closes the file.

#include "core/app/save_failure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

namespace platform {
class PrivateProfile;
}

// Longest application name, in UTF-8 bytes: a file name of Linux or Windows is at most 255.
inline constexpr std::size_t kMaxAppNameBytes = 255;
// Most rules the file holds.
inline constexpr std::size_t kMaxAppRules = 100;

struct AppRule {
    std::string name; // UTF-8, as checkAppName accepts it
    std::int32_t profile = 0;
    friend bool operator==(const AppRule&, const AppRule&) = default;
};

struct AppRules {
    bool enabled = true;
    std::vector<AppRule> rules;
    friend bool operator==(const AppRules&, const AppRules&) = default;

    // The rule of `name`, compared without regard to ASCII case; nullptr when there is none.
    const AppRule* find(std::string_view name) const;
};

// Why `name` cannot name an application (English, one line), or nothing when it can: not empty, valid
// UTF-8 of at most kMaxAppNameBytes, no control characters, no blank at either end, and not wrapped in
// quotes (an INI reader takes those off).
std::optional<std::string> checkAppName(std::string_view name);

// ASCII letters compared without case; every other byte as it is.
bool sameAppName(std::string_view a, std::string_view b);
// The order of names for a list a user reads: ASCII letters without case, every other byte as it is.
bool appNameLess(std::string_view a, std::string_view b);

// The rules file in the user's folder (AppState::exeDir).
std::filesystem::path appRulesPathFor(const std::filesystem::path& userFolder);

// The rules read from the file, and why the file was not used when it was not (English, one line naming
// the file; empty when the file was fine or missing).
struct AppRulesRead {
    AppRules rules;
    std::string problem;
};

// The outcome of a change of the rules: the rules now in the file, or why nothing changed.
struct AppRulesChange {
    enum class Refusal { None, InvalidArgument, Failed };
    Refusal refusal = Refusal::None;
    std::string text; // English, one line; empty when done
    AppRules rules;   // the rules in the file after the change (before it, when refused)

    bool ok() const { return refusal == Refusal::None; }
};

class AppRulesFile {
public:
    AppRulesFile(platform::PrivateProfile& ini, std::filesystem::path file) : ini_(ini), file_(std::move(file)) {}

    const std::filesystem::path& path() const { return file_; }

    AppRulesRead read() const;

    // Each change reads the file, changes the rules and writes them back under the file's write lock, so
    // a change of another process in between is never lost. Refused, with the file unchanged, when the
    // arguments are bad or the file is damaged or foreign.
    // Adds the rule, in place of a rule of the same name (ASCII case ignored), which takes the new spelling.
    AppRulesChange add(std::string_view name, std::int32_t profile);
    AppRulesChange remove(std::string_view name);
    AppRulesChange setEnabled(bool enabled);

private:
    template <typename Change> AppRulesChange change(Change&& change);

    platform::PrivateProfile& ini_;
    std::filesystem::path file_;
};

} // namespace zeb
