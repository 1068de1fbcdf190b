#pragma once

// The process-wide state shared by the window thread, the reader, the executor and the animation threads.
// The paths are set once at start-up, before any other thread runs; everything else is atomic.

#include "core/settings/profile_settings.h"
#include "core/skin/skin_page.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>

namespace zeb {

// 1 English, 0 Chinese; any other non-zero value counts as English except where the exact 1 is asked for.
using Language = std::uint8_t;
constexpr bool isEnglish(Language language) {
    return language != 0;
}

struct AppState {
    std::filesystem::path exeDir;
    std::filesystem::path configPath;
    std::filesystem::path skinsDir;

    std::atomic<Language> language{0};
    std::atomic<std::int32_t> currentProfile{0};
    // The profile whose values the mouse was last given by a full settings write that reached it, and so the
    // one Config6 records: CurConfig's, unless a rule of an application has put its own profile on the
    // mouse. 0 before the first such write of the run.
    std::atomic<std::int32_t> appliedProfile{0};
    ProfileSettings settings;

    // What the mouse was last given by a full settings write (DPI changes by mouse buttons use these).
    std::array<std::atomic<std::uint8_t>, kDpiLevelCount + 1> appliedDpiValue{};
    std::atomic<std::uint8_t> appliedLedMode{0};
    std::atomic<std::uint8_t> ledOverride{0};                          // 3 while the light toggle has it off
    std::array<std::atomic<std::int32_t>, kButtonCount + 1> dpiStep{}; // +2, +1, -1 or 0 per button

    // Link and start handshake.
    std::atomic<bool> connected{false};
    std::atomic<bool> armed{true};
    std::atomic<std::int32_t> promptButton{0};
    std::atomic<bool> promptBlinkOn{false};
    std::atomic<bool> promptBlinkStarted{false};
    // The main window is on the screen: neither hidden to the notification area nor minimised. The prompt
    // blinks and the lighting preview moves only then; nobody would see them otherwise, and each frame
    // wakes the machine.
    std::atomic<bool> windowShown{true};
    // The last full settings write did not reach the mouse or its file: the status line says so instead
    // of "configuration done" until a full write succeeds.
    std::atomic<bool> settingsWriteFailed{false};

    // Hand-over from the reader to the executor.
    std::atomic<bool> executorBusy{false};
    std::atomic<std::uint8_t> pressedCode{0};
    std::atomic<bool> stopRequest{false};

    std::atomic<SkinPage> currentPage{SkinPage::Main};

    // The driver has ended: the close routine has run, or the mouse was unplugged. From then on the full
    // settings write sends nothing and leaves the desktop's pointer settings alone, and no save writes a
    // file, whatever flow goes on after a message box or a file dialog that was open at that moment. Set
    // once, on the window thread, after the reader and executor have stopped; cleared only by the start-up
    // of a main window.
    std::atomic<bool> closed{false};
};

// The factory profile (what the factory reset gives profile 1), with its value cells and applied DPI
// steps. macroMode2 keeps its value.
void setFactoryValues(AppState& state);

// A profile taken from a file becomes the one in memory, as every profile load does: the settings and the
// applied DPI steps.
void useProfile(AppState& state, const ProfileValues& values);

} // namespace zeb
