#pragma once

// A view of the Driver that counts what the driver asked of it, in place of the window.

#include "core/app/driver.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zeb::test {

class RecordingDriverView : public DriverView {
public:
    void invalidateMainWindow() override { ++invalidations; }
    void showChanges() override { ++changesShown; }
    void languageSwitched() override { ++languageSwitches; }
    void bringBack() override { ++bringBacks; }
    void driverEnded() override { ++ends; }
    void profileFollowedApplication(std::int32_t profile, const std::string& application) override {
        followed.emplace_back(profile, application);
    }

    std::atomic<int> invalidations{0}; // any thread
    int changesShown = 0;
    int languageSwitches = 0;
    int bringBacks = 0;
    int ends = 0;
    std::vector<std::pair<std::int32_t, std::string>> followed;
};

} // namespace zeb::test
