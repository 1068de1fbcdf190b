#pragma once

// What zeb-gmouse-ctl can ask of the driver, whichever way it reaches it: through the running driver's
// D-Bus service, or on the files and the mouse directly while no driver runs. Every operation checks all
// of its arguments before it writes anything, and answers an error text (one line, naming what and why)
// or its result.

#include "core/settings/app_rules.h"
#include "core/settings/profile_settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zeb::ctl {

using Error = std::optional<std::string>;                              // empty: done
using FieldChanges = std::vector<std::pair<std::string, std::string>>; // KEY, VALUE as the user wrote them

struct Status {
    bool driverRunning = false;
    bool connected = false;
    std::string devicePath;
    bool accessDenied = false;
    std::int32_t currentProfile = 0;
    std::uint8_t language = 0;        // 1 English, 0 Chinese
    std::optional<bool> armed;        // known only to a running driver
    std::filesystem::path configPath; // empty when the driver did not say
};

struct MacroInfo {
    int index = 0; // 1-based, as the button functions "macro1".."macro12" name them
    std::string name;
    int events = 0;
    bool repeat = false;
    int repeatCount = 0;
};

template <typename T> struct Answer {
    T value{};
    Error error;
};

class CtlBackend {
public:
    virtual ~CtlBackend() = default;

    virtual Answer<Status> status() = 0;
    // Profile n (1..5) as config.ini holds it.
    virtual Answer<ProfileValues> getProfile(std::int32_t n) = 0;
    // Changes the given fields of profile n, checked as the window checks its edits; all or nothing.
    virtual Error setProfileValues(std::int32_t n, const FieldChanges& changes) = 0;
    // Profile n becomes the current profile and is written to the mouse and saved, as a click on its
    // button and Apply do.
    virtual Error applyProfile(std::int32_t n) = 0;
    virtual Error exportProfile(std::int32_t n, const std::filesystem::path& file) = 0;
    // A profile export file replaces profile n (stored; not sent to the mouse).
    virtual Error importProfile(const std::filesystem::path& file, std::int32_t n) = 0;
    virtual Answer<std::vector<MacroInfo>> listMacros() = 0;
    virtual Error exportMacros(const std::filesystem::path& file) = 0;
    // A macro file replaces the macros of the current language, which are saved.
    virtual Error importMacros(const std::filesystem::path& file) = 0;

    // The application rules (the profile the mouse gets while an application has the focus) and their
    // switch, as the driver uses them; a damaged or foreign rules file reads as no rules, with the problem.
    virtual Answer<AppRulesRead> listAppRules() = 0;
    // Adds the rule, or changes the profile of the rule of that name (ASCII case ignored).
    virtual Error addAppRule(const std::string& name, std::int32_t profile) = 0;
    virtual Error removeAppRule(const std::string& name) = 0;
    // Switches the whole feature; the rules are kept either way.
    virtual Error enableAppRules(bool enabled) = 0;
};

} // namespace zeb::ctl
