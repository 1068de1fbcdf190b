#pragma once

// zeb-gmouse-ctl when it can neither reach a driver nor find the user's files (an installed copy run with
// no home folder): every command fails with the same reason, and nothing is read, written or sent.

#include "ctl/ctl_backend.h"

#include <string>
#include <utility>

namespace zeb::ctl {

class RefusedBackend : public CtlBackend {
public:
    explicit RefusedBackend(std::string reason) : reason_(std::move(reason)) {}

    Answer<Status> status() override { return {{}, reason_}; }
    Answer<ProfileValues> getProfile(std::int32_t) override { return {{}, reason_}; }
    Error setProfileValues(std::int32_t, const FieldChanges&) override { return reason_; }
    Error applyProfile(std::int32_t) override { return reason_; }
    Error exportProfile(std::int32_t, const std::filesystem::path&) override { return reason_; }
    Error importProfile(const std::filesystem::path&, std::int32_t) override { return reason_; }
    Answer<std::vector<MacroInfo>> listMacros() override { return {{}, reason_}; }
    Error exportMacros(const std::filesystem::path&) override { return reason_; }
    Error importMacros(const std::filesystem::path&) override { return reason_; }
    Answer<AppRulesRead> listAppRules() override { return {{}, reason_}; }
    Error addAppRule(const std::string&, std::int32_t) override { return reason_; }
    Error removeAppRule(const std::string&) override { return reason_; }
    Error enableAppRules(bool) override { return reason_; }

private:
    std::string reason_;
};

} // namespace zeb::ctl
