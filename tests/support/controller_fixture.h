#pragma once

// The main window's click handling on the grid layout, with a complete macro subsystem on a temporary
// folder and a recording window layer: press, click and page helpers as a user's mouse gives them.

#include "core/ui/main_window_controller.h"
#include "support/grid_layout.h"
#include "support/macro_fixture.h"
#include "support/recording_main_window_actions.h"

#include <string>

namespace zeb::test {

// "[Config<n>]" with the keys that tell profiles apart in these tests.
inline std::string profileSection(int n, int k1, int dpiLevel, int fireTime) {
    const std::string s = std::to_string(n);
    return "[Config" + s + "]\r\nK1=" + std::to_string(k1) + "\r\nK2=1\r\nDPI_LEVEL=" + std::to_string(dpiLevel) +
           "\r\nDPI_SET1=1\r\nDPI_SET_EN1=1\r\nDPI_SET_EN2=1\r\nDPI_SET_EN3=1\r\nDPI_SET_EN4=1\r\nFIRE_TIME=" +
           std::to_string(fireTime) + "\r\n";
}

// The same section with all 22 profile keys, as an export of the window has them.
inline std::string completeProfileSection(int n, int k1, int dpiLevel, int fireTime) {
    return profileSection(n, k1, dpiLevel, fireTime) +
           "K3=3\r\nK4=5\r\nK5=4\r\nK6=6\r\nK7=13\r\nWHEEL_STATUS=0\r\nMACRO_MODE2=0\r\nDPI_SET2=2\r\n"
           "DPI_SET3=4\r\nDPI_SET4=0\r\nLED_STATUS=0\r\nDPI_SPEED=4\r\nWHEEL_SPEED=2\r\n";
}

class ControllerTest : public MacroFixture {
protected:
    ControllerTest() {
        setFactoryValues(state);
        state.currentProfile = 1;
    }

    Point at(const LayoutCell& cell) const { return centreOf(cell); }
    Point mainCell(int i) const { return at(layout.mainCells[static_cast<std::size_t>(i)]); }
    Point advancedCell(int i) const { return at(layout.advancedCells[static_cast<std::size_t>(i)]); }
    Point lightingCell(int i) const { return at(layout.lightingCells[static_cast<std::size_t>(i)]); }

    void press(Point p) {
        controller.OnMouseMove(p);
        controller.OnLButtonDown(p);
    }
    void click(Point p) {
        press(p);
        controller.OnLButtonUp(p);
    }
    // Shows a page the way a user gets there, then forgets the calls.
    void onPage(SkinPage page) {
        controller.showPage(page);
        actions.calls.clear();
    }

    SkinLayout layout = gridLayout();
    MainWindowState window;
    ConfigIni config{ini, state};
    RecordingPromptBlinkSink promptBlink;
    RecordingMainWindowActions actions;
    MainWindowController controller{state, window, layout, config, m.panel, promptBlink, actions, messages};
    const Point empty{5, 350}; // on no cell of any table
};

} // namespace zeb::test
