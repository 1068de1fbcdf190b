#pragma once

// The one in-memory profile the whole program works on. The window thread edits it, the executor thread
// reads it and changes the DPI level, the full settings write sends it; every field is atomic so that each
// reader sees the value in effect at the moment of reading.
//
// Arrays are indexed the way the window and the files number things: buttons 1..7 and DPI levels 1..4;
// element 0 is unused.

#include <array>
#include <atomic>
#include <cstdint>

namespace zeb {

inline constexpr int kButtonCount = 7;
inline constexpr int kDpiLevelCount = 4;

// A plain copy of a profile, for taking a consistent look at it and for comparing.
struct ProfileValues {
    std::array<std::int32_t, kButtonCount + 1> buttonFunction{};
    std::int32_t dpiLevel = 0;
    std::int32_t wheelStatus = 0;
    std::int32_t macroMode2 = 0;
    std::array<std::uint8_t, kDpiLevelCount + 1> dpiValue{};
    std::array<std::uint8_t, kDpiLevelCount + 1> dpiEnabled{};
    std::uint8_t ledMode = 0;
    std::uint8_t pointerSpeed = 0;
    std::uint8_t wheelSpeed = 0;
    std::int32_t fireTime = 50;
    std::array<std::int32_t, kDpiLevelCount + 1> dpiValueCell{};

    bool operator==(const ProfileValues&) const = default;
};

struct ProfileSettings {
    std::array<std::atomic<std::int32_t>, kButtonCount + 1> buttonFunction{}; // ButtonFunctionCode per button
    std::atomic<std::int32_t> dpiLevel{0};                                    // 0-based active level, 0..3
    std::atomic<std::int32_t> wheelStatus{0};                                 // 0 or 1, sent as is
    std::atomic<std::int32_t> macroMode2{0};                              // 1: macros repeat while their button is held
    std::array<std::atomic<std::uint8_t>, kDpiLevelCount + 1> dpiValue{}; // DPI step 0..4 of each level
    std::array<std::atomic<std::uint8_t>, kDpiLevelCount + 1> dpiEnabled{}; // 1: level takes part in switching
    std::atomic<std::uint8_t> ledMode{0};                                   // 0, 1 animated; 2 steady; 3 off
    std::atomic<std::uint8_t> pointerSpeed{0};                              // index into the pointer-speed table
    std::atomic<std::uint8_t> wheelSpeed{0};                                // wheel scroll lines minus one
    std::atomic<std::int32_t> fireTime{50};                                 // milliseconds, 0..300

    // Not stored in files: the main-page cell showing the step of level k, main_cells::dpiValueCell (cell_ids.h).
    std::array<std::atomic<std::int32_t>, kDpiLevelCount + 1> dpiValueCell{};

    ProfileValues values() const;
    void assign(const ProfileValues& v);
};

} // namespace zeb
