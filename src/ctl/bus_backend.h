#pragma once

// zeb-gmouse-ctl while the driver runs: every command is a call of the driver's D-Bus service, so the
// driver's memory, its window and config.ini stay one. Needs a QCoreApplication. One thread.

#include "ctl/ctl_backend.h"

#include <QDBusConnection>

namespace zeb::ctl {

// True when a driver owns the service name on `bus`.
bool driverRuns(const QDBusConnection& bus);

class BusBackend : public CtlBackend {
public:
    explicit BusBackend(QDBusConnection bus) : bus_(std::move(bus)) {}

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
    QDBusConnection bus_;
};

} // namespace zeb::ctl
