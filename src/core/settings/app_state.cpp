/*
 * Builds the factory profile in memory and makes a loaded profile the current one. Both functions
 * set appliedDpiValue to the profile's DPI values, so a DPI change by a mouse button starts from
 * what the profile holds.
 */
#include "core/settings/app_state.h"

#include "core/ui/cell_ids.h"

namespace zeb {

void setFactoryValues(AppState& state) {
    // Element 0 of both tables is unused: buttons run 1..kButtonCount and DPI levels
    // 1..kDpiLevelCount, so with four levels the levels get 1, 2, 4 and 0.
    static constexpr std::array<std::int32_t, kButtonCount + 1> functions{0, 1, 2, 3, 5, 4, 6, 13};
    static constexpr std::array<std::uint8_t, kDpiLevelCount + 1> steps{0, 1, 2, 4, 0};
    ProfileSettings& s = state.settings;
    for (int i = 1; i <= kButtonCount; ++i)
        s.buttonFunction[i] = functions[i];
    s.dpiLevel = 0;
    s.wheelStatus = 0;
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        s.dpiValue[k] = steps[k];
        s.dpiEnabled[k] = 1;
        // The value cell comes from the level and its step, so the main page shows the factory
        // step of each level.
        s.dpiValueCell[k] = main_cells::dpiValueCell(k, steps[k]);
        state.appliedDpiValue[k] = steps[k];
    }
    s.ledMode = 0;
    s.pointerSpeed = 4;
    s.wheelSpeed = 2;
    s.fireTime = 50;
}

void useProfile(AppState& state, const ProfileValues& values) {
    state.settings.assign(values);
    // The applied steps follow the loaded DPI values, as LoadProfile does, so the button DPI
    // changes work from this profile.
    for (int k = 1; k <= kDpiLevelCount; ++k)
        state.appliedDpiValue[static_cast<std::size_t>(k)] = values.dpiValue[static_cast<std::size_t>(k)];
}

} // namespace zeb
