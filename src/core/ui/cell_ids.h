#pragma once

// The number of every skin cell the program gives a role: its index in SkinLayout::mainCells,
// advancedCells or lightingCells (skin_layout.h), which is its key in the BUTTONPOS section of the page's
// layout file. The click handling, the paint and the tests name cells only through this file, so a
// click and the picture it changes always mean the same cell. Cells without a role here are painted
// only (titles, labels).
//
// Families are numbered in a row and reached through a function of their member (button, level, step,
// profile, page, mode); the function does not check the member, its caller keeps it in range.

#include "core/settings/profile_numbers.h"
#include "core/skin/skin_page.h"

#include <cstdint>

namespace zeb {

// --- Main cells. Cells 0..kLastHeaderCell are the header, shown and clicked on every page. ---
namespace main_cells {

inline constexpr std::int32_t kTitleCell = 0;  // painted only
inline constexpr std::int32_t kStatusCell = 1; // the status line
inline constexpr std::int32_t kRevertAndHideCell = 2;
inline constexpr std::int32_t kApplySettingsCell = 3;

// Profile n (kFirstProfile..kLastProfile): cells 4..8.
inline constexpr std::int32_t kFirstProfileCell = 4;
constexpr std::int32_t profileCell(std::int32_t n) {
    return kFirstProfileCell + (n - kFirstProfile);
}
inline constexpr std::int32_t kLastProfileCell = profileCell(kLastProfile);

// The page tabs, one per SkinPage in its order: cells 9..11.
inline constexpr std::int32_t kMainTab = 9;
constexpr std::int32_t tabCell(SkinPage page) {
    return kMainTab + static_cast<std::int32_t>(page);
}
inline constexpr std::int32_t kAdvancedTab = tabCell(SkinPage::Advanced);
inline constexpr std::int32_t kColorTab = tabCell(SkinPage::Color);

inline constexpr std::int32_t kMinimiseCell = 12;
inline constexpr std::int32_t kHideCell = 13;
inline constexpr std::int32_t kImportProfileCell = 14;
inline constexpr std::int32_t kExportProfileCell = 15;
inline constexpr std::int32_t kFactoryResetCell = 16;
inline constexpr std::int32_t kChineseCell = 17;
inline constexpr std::int32_t kEnglishCell = 18;
inline constexpr std::int32_t kWebCell = 19;
inline constexpr std::int32_t kLastHeaderCell = kWebCell;

// The function of button i (1..7): cells 25..31.
inline constexpr std::int32_t kFunctionCellFirst = 25;
constexpr std::int32_t functionCell(int button) {
    return kFunctionCellFirst + (button - 1);
}
inline constexpr std::int32_t kFunctionCellLast = functionCell(7);

// Wheel mode 0 and 1 (ProfileSettings::wheelStatus).
inline constexpr std::int32_t kWheelCell0 = 41;
inline constexpr std::int32_t kWheelCell1 = 42;

// DPI level k (1..4): its enable toggle (46..49), its label (50..53), the cell that makes it current
// (54..57) and its indicator, drawn for the current level (80..83).
constexpr std::int32_t levelToggleCell(int k) {
    return 45 + k;
}
constexpr std::int32_t levelLabelCell(int k) {
    return 49 + k;
}
constexpr std::int32_t levelSelectCell(int k) {
    return 53 + k;
}
constexpr std::int32_t levelIndicatorCell(int k) {
    return 79 + k;
}

// DPI step v (0..4) of level k (1..4): one of the level's five slider positions, 60 + 5(k-1) + v.
inline constexpr std::int32_t kDpiStepsPerLevel = 5;
constexpr std::int32_t dpiValueCell(int k, std::int32_t value) {
    return 60 + kDpiStepsPerLevel * (k - 1) + value;
}
inline constexpr std::int32_t kFirstDpiValueCell = dpiValueCell(1, 0);
inline constexpr std::int32_t kLastDpiValueCell = dpiValueCell(4, kDpiStepsPerLevel - 1);

// The drawing of the mouse: button n (1..7), or its palm logo for 0: cells 89..96.
constexpr std::int32_t mouseZoneCell(int n) {
    return 89 + n;
}

} // namespace main_cells

// --- Advanced cells ---
namespace advanced_cells {

// The macro panel (MacroPanel::onAdvancedCell): cells 0..7.
inline constexpr std::int32_t kImportCell = 0;
inline constexpr std::int32_t kExportCell = 1;
inline constexpr std::int32_t kNewMacroCell = 2;
inline constexpr std::int32_t kDeleteMacroCell = 3;
inline constexpr std::int32_t kRecordCell = 4; // record, and stop while recording
inline constexpr std::int32_t kApplyCell = 5;  // sets the repeat count, saves the macros
inline constexpr std::int32_t kRepeatCell = 6;
inline constexpr std::int32_t kHoldToRepeatCell = 7;
inline constexpr std::int32_t kFirstMacroCell = kImportCell;
inline constexpr std::int32_t kLastMacroCell = kHoldToRepeatCell;

// Pointer speed and wheel speed v (0..9): cells 8..17 and 18..27.
inline constexpr std::int32_t kSpeedValueCount = 10;
constexpr std::int32_t pointerSpeedCell(std::int32_t v) {
    return 8 + v;
}
constexpr std::int32_t wheelSpeedCell(std::int32_t v) {
    return 18 + v;
}

inline constexpr std::int32_t kFireSliderCell = 30; // the fire-time bar, filled in proportion to the time
inline constexpr std::int32_t kFirePlusCell = 31;
inline constexpr std::int32_t kFireMinusCell = 32;
inline constexpr std::int32_t kFireTimeTextCell = 33;
inline constexpr std::int32_t kDownCountCell = 38; // events of the macro: key downs
inline constexpr std::int32_t kUpCountCell = 39;   // and key ups

} // namespace advanced_cells

// --- Lighting cells ---
namespace lighting_cells {

// Lighting mode 0..3 (ProfileSettings::ledMode): cells 0..3.
constexpr std::int32_t ledModeCell(std::int32_t mode) {
    return mode;
}
inline constexpr std::int32_t kFirstLedModeCell = ledModeCell(0);
inline constexpr std::int32_t kLastLedModeCell = ledModeCell(3);

inline constexpr std::int32_t kDpiFigureCell = 9; // the DPI of the mouse's current level
inline constexpr std::int32_t kPreviewCell = 11;  // the lighting preview

} // namespace lighting_cells

} // namespace zeb
