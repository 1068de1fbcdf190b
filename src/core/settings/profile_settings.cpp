/*
 * Copies a profile field by field between the atomic ProfileSettings and a plain ProfileValues, in
 * both directions.
 */
#include "core/settings/profile_settings.h"

namespace zeb {

// Loads each atomic on its own; element 0 of every array keeps its default.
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

// Stores each field in turn, including the DPI cells, which the files do not hold.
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

} // namespace zeb
