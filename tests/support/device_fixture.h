#pragma once

// A driver's device side on the virtual mouse: settings store on a copy of the sample config.ini, the
// mouse discovered into a DeviceLink, the full settings write with an in-memory pointer setting and
// recording sinks. Tests read the exact bytes the mouse received from mouse.featureReports().

#include "core/device/device_link.h"
#include "core/device/settings_writer.h"
#include "platform/api/private_profile.h"
#include "platform/fake/memory_pointer_settings.h"
#include "platform/fake/virtual_mouse.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zeb::test {

using Report = std::vector<std::uint8_t>;

// A command report as the mouse receives it: ID 7, three given bytes, zero padding.
inline Report commandReport(std::uint8_t command, std::uint8_t p1, std::uint8_t p2) {
    Report r(platform::VirtualMouse::kFeatureReportByteLength, 0);
    r[0] = 7;
    r[1] = command;
    r[2] = p1;
    r[3] = p2;
    return r;
}

class DeviceFixture : public ::testing::Test {
protected:
    DeviceFixture() {
        std::filesystem::copy_file(ZEB_SAMPLE_CONFIG, dir / "config.ini");
        state.exeDir = dir.path();
        state.configPath = dir / "config.ini";
        state.currentProfile = 1;
    }

    // Discovery must succeed for the byte tests to mean anything.
    void discover() { ASSERT_TRUE(DiscoverMouse(mouse, link)); }

    // Profile with the factory functions and the given change.
    template <typename Change> void setProfile(Change change) {
        setFactoryValues(state);
        change(state.settings);
    }

    TempDir dir;
    platform::PrivateProfile ini;
    AppState state;
    ConfigIni config{ini, state};
    platform::VirtualMouse mouse;
    DeviceLink link;
    platform::MemoryPointerSettings pointer{10, 3};
    RecordingWindowSink window;
    RecordingPromptBlinkSink promptBlink;
    SettingsWriter writer{state, config, link, pointer, window, promptBlink};
};

} // namespace zeb::test
