#pragma once

// A view of the Driver that counts what the driver asked of it, in place of the window.

#include "core/app/driver.h"

#include <atomic>

namespace zeb::test {

class RecordingDriverView : public DriverView {
public:
    void invalidateMainWindow() override { ++invalidations; }
    void showChanges() override { ++changesShown; }
    void languageSwitched() override { ++languageSwitches; }
    void bringBack() override { ++bringBacks; }
    void driverEnded() override { ++ends; }

    std::atomic<int> invalidations{0}; // any thread
    int changesShown = 0;
    int languageSwitches = 0;
    int bringBacks = 0;
    int ends = 0;
};

} // namespace zeb::test
