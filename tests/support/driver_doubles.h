#pragma once

// What a Driver runs on in the tests: a copy of the sample config.ini and the user macro files in a
// temporary program folder, the virtual mouse (or a bus without it), an in-memory pointer setting,
// recording input, shell, message and key-capture sinks. Qt-free; the window's fixture builds on it.

#include "core/settings/app_state.h"
#include "core/skin/layout_loader.h"
#include "platform/api/private_profile.h"
#include "platform/api/thread_priority.h"
#include "platform/fake/memory_pointer_settings.h"
#include "platform/fake/recording_host_shell.h"
#include "platform/fake/recording_input_synthesizer.h"
#include "platform/fake/virtual_mouse.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace zeb::test {

class NoThreadPriority : public platform::ThreadPriority {
public:
    bool raiseCurrentThread() override { return false; }
};

struct DriverDoubles {
    DriverDoubles() {
        std::filesystem::copy_file(ZEB_SAMPLE_CONFIG, dir / "config.ini");
        state.exeDir = dir.path();
        for (const char* name : {"Macro_EN.dat", "Macro_CN.dat"})
            std::filesystem::copy_file(std::filesystem::path(ZEB_RESOURCES_DIR) / name, dir / name);
    }

    // A skin of empty layout files in both languages: the core reads only the cells, and a skin without
    // cells starts as well as any.
    void useSkinWithoutCells() {
        for (Language language : {Language{0}, Language{1}})
            for (LayoutFile file : {LayoutFile::Main, LayoutFile::Advanced, LayoutFile::Color, LayoutFile::Warning}) {
                const std::filesystem::path path = layoutFilePath(dir / "skins", language, file);
                std::filesystem::create_directories(path.parent_path());
                writeBytes(path, "");
            }
        state.skinsDir = dir / "skins";
    }

    TempDir dir;
    platform::PrivateProfile ini;
    AppState state;
    platform::VirtualMouse mouse;
    platform::FakeHidBus noMouse;
    platform::MemoryPointerSettings pointer{7, 3};
    platform::RecordingInputSynthesizer input;
    platform::RecordingHostShell shell;
    NoThreadPriority priority;
    RecordingMessageSink messages;
    RecordingKeyCaptureSink keyCapture;
};

} // namespace zeb::test
