#include "core/settings/app_state.h"

namespace zeb {

ProfileValues ProfileSettings::values() const {
    ProfileValues v;
    for (int i = 1; i <= kButtonCount; ++i)
        v.buttonFunction[i] = buttonFunction[i];
    v.dpiLevel = dpiLevel;
    v.wheelStatus = wheelStatus;
    v.macroMode2 = macroMode2;
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        v.dpiValue[k] = dpiValue[k];
        v.dpiEnabled[k] = dpiEnabled[k];
        v.dpiValueCell[k] = dpiValueCell[k];
    }
    v.ledMode = ledMode;
    v.pointerSpeed = pointerSpeed;
    v.wheelSpeed = wheelSpeed;
    v.fireTime = fireTime;
    return v;
}

void ProfileSettings::assign(const ProfileValues& v) {
    for (int i = 1; i <= kButtonCount; ++i)
        buttonFunction[i] = v.buttonFunction[i];
    dpiLevel = v.dpiLevel;
    wheelStatus = v.wheelStatus;
    macroMode2 = v.macroMode2;
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        dpiValue[k] = v.dpiValue[k];
        dpiEnabled[k] = v.dpiEnabled[k];
        dpiValueCell[k] = v.dpiValueCell[k];
    }
    ledMode = v.ledMode;
    pointerSpeed = v.pointerSpeed;
    wheelSpeed = v.wheelSpeed;
    fireTime = v.fireTime;
}

void setFactoryValues(AppState& state) {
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
        s.dpiValueCell[k] = dpiValueCell(k, steps[k]);
        state.appliedDpiValue[k] = steps[k];
    }
    s.ledMode = 0;
    s.pointerSpeed = 4;
    s.wheelSpeed = 2;
    s.fireTime = 50;
}

} // namespace zeb
