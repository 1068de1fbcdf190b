#include "ctl/file_backend.h"

#include "core/app/save_failure.h"
#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/device/profile_switch.h"
#include "core/device/settings_writer.h"
#include "core/macros/macro_file.h"
#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "core/settings/profile_fields.h"
#include "core/settings/profile_numbers.h"
#include "core/settings/profile_store.h"
#include "platform/linux/text_codec.h"
#include "platform/linux/user_folder.h"

#include <cstdio>
#include <system_error>

namespace zeb::ctl {

namespace {

// No window, no animation and no desktop settings: the driver, when it next runs, sets the pointer speed
// and the wheel lines from the profile.
class NoWindow : public WindowSink, public PromptBlinkSink, public MessageSink {
public:
    void invalidateMainWindow() override {}
    void startPromptBlink() override {}
    void showMessage(std::u16string_view) override {}
};

class LeaveDesktopAlone : public platform::PointerSettings {
public:
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
};

std::string text(const std::filesystem::path& path) {
    return path.string();
}

} // namespace

std::filesystem::path FileBackend::readable(std::string_view name) const {
    std::error_code ec;
    const std::filesystem::path own = paths_.exeDir / name;
    if (paths_.perUser && !std::filesystem::exists(own, ec) && !paths_.dataDir.empty())
        return paths_.dataDir / name;
    return own;
}

Error FileBackend::prepareWrite() {
    if (paths_.perUser) {
        const platform::SeedReport seeded = platform::seedUserFolder(paths_.exeDir, paths_.dataDir, kSeededFileNames);
        if (!seeded.ok()) {
            std::string reason = seeded.describe();
            while (!reason.empty() && reason.back() == '\n')
                reason.pop_back();
            return reason;
        }
    }
    // A driver this command cannot reach over its session bus (cron, ssh, another bus address) still runs
    // on these files: a change written here would be overwritten by its next save.
    if (presence_.held())
        return std::nullopt;
    switch (presence_.claimForTool(paths_.exeDir)) {
    case platform::ToolClaim::DriverRuns:
        return "a running driver uses the files in " + text(paths_.exeDir) +
               " but is not reachable on this session bus, so nothing was changed: run the command in the "
               "driver's desktop session (or with its DBUS_SESSION_BUS_ADDRESS), or end the driver first";
    case platform::ToolClaim::NoRuntimeFolder:
        // A driver of this user has no mark to show either (it said so when it started): go on, once told.
        if (!toldNoRuntimeFolder_)
            std::fprintf(stderr, "zeb-gmouse-ctl: cannot see whether a driver runs on %s (%s)\n",
                         text(paths_.exeDir).c_str(), presence_.problem().c_str());
        toldNoRuntimeFolder_ = true;
        break;
    case platform::ToolClaim::Claimed:
        break;
    }
    return std::nullopt;
}

std::string FileBackend::macroFileName() {
    const ProfileStore store(ini_);
    return userMacroPathFor({}, store.language(readable(kConfigFileName))).filename().string();
}

Error FileBackend::readMacros(const std::filesystem::path& file, MacroSet& macros) {
    if (!ini_.canOpenForReading(file))
        return "cannot read the macro file " + text(file);
    NoWindow silent;
    MacroFiles(ini_, silent, macros).readMacroFile(file);
    return std::nullopt;
}

int FileBackend::macroCount() {
    MacroSet macros;
    readMacros(readable(macroFileName()), macros);
    return macros.macroCount;
}

Answer<Status> FileBackend::status() {
    Answer<Status> answer;
    Status& s = answer.value;
    const ProfileStore store(ini_);
    s.configPath = readable(kConfigFileName);
    s.currentProfile = store.currentProfile(s.configPath);
    s.language = store.language(s.configPath);
    DeviceLink link;
    s.connected = DiscoverMouse(bus_, link);
    s.devicePath = s.connected ? link.devicePath() : std::string();
    s.accessDenied = s.connected && link.accessDenied();
    return answer;
}

Answer<ProfileValues> FileBackend::getProfile(std::int32_t n) {
    return {ProfileStore(ini_).load(readable(kConfigFileName), n), std::nullopt};
}

Error FileBackend::setProfileValues(std::int32_t n, const FieldChanges& changes) {
    ProfileStore store(ini_);
    ProfileValues values = store.load(readable(kConfigFileName), n);
    if (auto problem = applyProfileFields(values, changes, macroCount()))
        return problem;
    if (auto problem = prepareWrite())
        return problem;
    // The change goes into the profile as the file holds it now, under the file's write lock: another
    // writer's change of the same moment (a second command, another profile) is kept.
    const std::filesystem::path target = writable(kConfigFileName);
    const platform::PrivateProfile::WriteLock lock = ini_.lockForWriting(target);
    values = store.load(target, n);
    if (auto problem = applyProfileFields(values, changes, macroCount()))
        return problem;
    if (const SaveResult saved = store.save(target, n, values); !saved.ok())
        return cannotWriteText(saved);
    return std::nullopt;
}

Error FileBackend::applyProfile(std::int32_t n) {
    DeviceLink link;
    const bool found = DiscoverMouse(bus_, link);
    if (found && link.accessDenied())
        return "no access to the mouse at " + link.devicePath() + ": install the udev rule " + text(paths_.udevRule);
    if (!found || !link.writeSide().handle)
        return "no mouse found (USB 18f8:0f99)";
    // The mouse never gets a profile the window would refuse to import (one without a left click).
    if (auto problem = checkProfileToSend(ProfileStore(ini_).load(readable(kConfigFileName), n)))
        return problem;
    if (auto problem = prepareWrite())
        return problem;
    AppState state;
    state.exeDir = paths_.exeDir;
    state.configPath = writable(kConfigFileName);
    // From reading the profile to saving it after the mouse took it, no other writer changes config.ini.
    const platform::PrivateProfile::WriteLock lock = ini_.lockForWriting(state.configPath);
    // The profile saved back unchanged first: a config.ini that cannot be written stops the apply before
    // the mouse gets a profile the file would not record.
    ProfileStore store(ini_);
    if (const SaveResult saved = store.save(state.configPath, n, store.load(state.configPath, n)); !saved.ok())
        return cannotWriteText(saved);

    ConfigIni config(ini_, state);
    state.language = config.ReadLanguage(state.configPath);
    NoWindow window;
    LeaveDesktopAlone desktop;
    SettingsWriter writer(state, config, link, desktop, window, window);
    // A profile that did not reach the mouse or config.ini whole is a failed apply, not a quiet one.
    const WriteOutcome outcome = zeb::applyProfile(state, config, writer, n);
    if (!outcome.ok())
        return failedApplyText(outcome);
    return std::nullopt;
}

Error FileBackend::exportProfile(std::int32_t n, const std::filesystem::path& file) {
    ProfileStore store(ini_);
    const ProfileValues values = store.load(readable(kConfigFileName), n);
    if (const SaveResult saved = store.save(file, kExchangeProfileSection, values); !saved.ok())
        return cannotWriteText(saved);
    return std::nullopt;
}

Error FileBackend::importProfile(const std::filesystem::path& file, std::int32_t n) {
    ProfileStore store(ini_);
    ProfileValues values;
    if (auto problem = store.readExport(file, values))
        return platform::encodeUtf8(*problem);
    if (auto problem = prepareWrite())
        return problem;
    if (const SaveResult saved = store.save(writable(kConfigFileName), n, values); !saved.ok())
        return cannotWriteText(saved);
    return std::nullopt;
}

Answer<std::vector<MacroInfo>> FileBackend::listMacros() {
    Answer<std::vector<MacroInfo>> answer;
    MacroSet macros;
    if ((answer.error = readMacros(readable(macroFileName()), macros)))
        return answer;
    for (int i = 0; i < macros.macroCount; ++i) {
        const MacroRecord& r = macros.slots[static_cast<std::size_t>(i)];
        answer.value.push_back(
            {i + 1, platform::encodeUtf8(macroName(r)), r.eventCount, r.repeatEnabled != 0, r.repeatCount});
    }
    return answer;
}

Error FileBackend::exportMacros(const std::filesystem::path& file) {
    MacroSet macros;
    if (auto problem = readMacros(readable(macroFileName()), macros))
        return problem;
    NoWindow silent;
    if (std::error_code why; !MacroFiles(ini_, silent, macros).writeMacroFile(file, &why))
        return cannotWriteText({file, why});
    return std::nullopt;
}

Error FileBackend::importMacros(const std::filesystem::path& file) {
    // The import check the window applies: a damaged or foreign file changes nothing.
    const CheckedMacroFile read = readCheckedMacroFile(ini_, file);
    if (!read.check.ok())
        return text(file) + ": " + platform::encodeUtf8(macroFileProblemText(read.check, kScriptLanguage));
    if (auto problem = prepareWrite())
        return problem;
    NoWindow silent;
    MacroSet macros;
    MacroFiles(ini_, silent, macros).useMacros(read);
    const std::filesystem::path target = writable(macroFileName());
    if (std::error_code why; !MacroFiles(ini_, silent, macros).writeMacroFile(target, &why))
        return cannotWriteText({target, why});
    return std::nullopt;
}

Answer<AppRulesRead> FileBackend::listAppRules() {
    // The rules file is not among the seeded files: before the first start of an installed copy there is
    // none, which is no rules and the feature on, as the driver reads it.
    return {appRulesFile().read(), std::nullopt};
}

Error FileBackend::changeAppRules(const std::function<bool(const AppRulesRead&)>& refusedAsItIs,
                                  const std::function<AppRulesChange(AppRulesFile&)>& change) {
    AppRulesFile file = appRulesFile();
    // Held from the look at the rules to the change (the change takes it again): what was seen stays so.
    const platform::PrivateProfile::WriteLock lock = ini_.lockForWriting(file.path());
    const AppRulesRead now = file.read();
    if (now.problem.empty() && !refusedAsItIs(now)) {
        if (auto problem = prepareWrite())
            return problem;
    }
    const AppRulesChange changed = change(file);
    if (!changed.ok())
        return changed.text;
    return std::nullopt;
}

Error FileBackend::addAppRule(const std::string& name, std::int32_t profile) {
    if (auto bad = checkAppName(name))
        return bad;
    if (profile < kFirstProfile || profile > kLastProfile)
        return "profile number must be 1..5, not " + std::to_string(profile);
    return changeAppRules(
        [&](const AppRulesRead& now) { return !now.rules.find(name) && now.rules.rules.size() >= kMaxAppRules; },
        [&](AppRulesFile& file) { return file.add(name, profile); });
}

Error FileBackend::removeAppRule(const std::string& name) {
    if (auto bad = checkAppName(name))
        return bad;
    return changeAppRules([&](const AppRulesRead& now) { return now.rules.find(name) == nullptr; },
                          [&](AppRulesFile& file) { return file.remove(name); });
}

Error FileBackend::enableAppRules(bool enabled) {
    return changeAppRules([](const AppRulesRead&) { return false; },
                          [&](AppRulesFile& file) { return file.setEnabled(enabled); });
}

} // namespace zeb::ctl
