#pragma once

// zeb-gmouse-ctl while no driver runs: it reads and writes config.ini, the macro files and the application
// rules file itself, in the folders the driver uses (beside the program for a portable copy, the user's
// configuration folder for an installed one, seeded from the installed files before the first write), and
// writes a profile to the mouse over `bus` (the real HID bus, or the virtual mouse). It refuses to write
// while a driver it could not reach over the bus runs on the same files. One thread.

#include "ctl/ctl_backend.h"

#include "core/app/app_paths.h"
#include "core/macros/macro_model.h"
#include "platform/api/hid.h"
#include "platform/api/private_profile.h"
#include "platform/linux/driver_presence.h"

#include <functional>

namespace zeb::ctl {

class FileBackend : public CtlBackend {
public:
    FileBackend(AppPaths paths, platform::HidBus& bus) : paths_(std::move(paths)), bus_(bus) {}

    Answer<Status> status() override;
    Answer<ProfileValues> getProfile(std::int32_t n) override;
    Error setProfileValues(std::int32_t n, const FieldChanges& changes) override;
    Error applyProfile(std::int32_t n) override;
    Error exportProfile(std::int32_t n, const std::filesystem::path& file) override;
    Error importProfile(const std::filesystem::path& file, std::int32_t n) override;
    Answer<std::vector<MacroInfo>> listMacros() override;
    Error exportMacros(const std::filesystem::path& file) override;
    Error importMacros(const std::filesystem::path& file) override;
    Answer<AppRulesRead> listAppRules() override;
    Error addAppRule(const std::string& name, std::int32_t profile) override;
    Error removeAppRule(const std::string& name) override;
    Error enableAppRules(bool enabled) override;

private:
    // The file the driver would read: the user's copy, or before the first start of an installed copy the
    // installed one it would be seeded from.
    std::filesystem::path readable(std::string_view name) const;
    std::filesystem::path writable(std::string_view name) const { return paths_.exeDir / name; }
    // Seeds the user's folder as the driver's first start does; the reason when that fails.
    Error prepareWrite();
    std::string macroFileName();
    // The macros of the current language's user macro file into `macros`; the reason when unreadable.
    Error readMacros(const std::filesystem::path& file, MacroSet& macros);
    int macroCount();
    AppRulesFile appRulesFile() { return AppRulesFile(ini_, appRulesPathFor(paths_.exeDir)); }
    // Runs a change of the rules file. `refusedAsItIs` tells from the rules as the file holds them whether
    // the change will be refused; such a change runs without seeding the user's folder or claiming the
    // files, so a refusal writes nothing at all.
    Error changeAppRules(const std::function<bool(const AppRulesRead&)>& refusedAsItIs,
                         const std::function<AppRulesChange(AppRulesFile&)>& change);

    AppPaths paths_;
    platform::HidBus& bus_;
    platform::PrivateProfile ini_;
    // Held from the first write of this command on: no driver starts on the files meanwhile.
    platform::DriverPresence presence_;
    bool toldNoRuntimeFolder_ = false;
};

} // namespace zeb::ctl
