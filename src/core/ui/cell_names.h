#pragma once

// What a screen reader is told about a clickable cell of the main window (click_map.h): its name in the
// driver's language, built from the caption the skin paints in it (or, where the skin paints a picture or
// a bare number, from the driver's own words) and from the state it shows (the function of a button, the
// DPI figure of a level), and its states. The same state the paint reads decides them, so what is heard is
// what is seen. Pure; window thread only, like the paint.

#include "core/settings/app_state.h"
#include "core/settings/button_function.h"
#include "core/skin/skin_layout.h"
#include "core/ui/click_map.h"
#include "core/ui/paint_steps.h"

#include <optional>
#include <string>

namespace zeb {

struct CellStates {
    bool checkable = false; // radio buttons and check boxes
    bool checked = false;   // the chosen profile, DPI step, mode, ...; a switch that is on
    bool selected = false;  // the tab of the page shown
    bool enabled = true;    // false for the current mark of a disabled DPI level, which cannot be chosen
    friend bool operator==(const CellStates&, const CellStates&) = default;
};

struct CellDescription {
    std::u16string name;
    CellStates states;
    std::optional<std::int32_t> value; // the fire time in ms, for the slider
    friend bool operator==(const CellDescription&, const CellDescription&) = default;
};

struct CellContext {
    const AppState& app;
    const SkinLayout& layout;
    const FunctionNameSource& names;
    const AdvancedPanelLook& panel; // the record caption and the panel's pressed cells; advanced page only
};

CellDescription describeCell(const ClickCell& cell, const CellContext& context);

// Names of the advanced page's child controls, which are real widgets and only need their names.
std::u16string childControlName(MacroControl control, Language language);

} // namespace zeb
