#pragma once

// The one table of the sample skin: every cell of the four layout files with its place, its kind (which
// decides how the pictures draw it) and its texts in both languages. The pictures and the layout files
// are both made from it, so they always agree.

#include <QRect>

#include <string>
#include <vector>

namespace zeb::skingen {

inline constexpr int kWindowWidth = 800;
inline constexpr int kWindowHeight = 560;

enum class Sheet { Main, Advanced, Color, Warning };

// How a cell looks in the normal, over and down pictures.
enum class Kind {
    Label,  // static text on the panel: looks the same in every picture
    Button, // push button
    Tab,    // page tab
    Chip,   // small square choice (profile, speed value)
    IconMinimize,
    IconHide,
    IconWeb,
    Function,  // button-function field beside the mouse
    Toggle,    // check box (DPI level enabled)
    Radio,     // current DPI level
    DpiValue,  // one position of a DPI slider
    MouseZone, // a button on the drawing of the mouse
    FireBar,   // fire-time slider, filled from the left in the down picture
    Preview,   // lighting preview
    Field,     // sunken field under a text that the program replaces (status, counts, DPI figure)
};

struct Cell {
    Sheet sheet;
    int index;
    const char* label; // field 0, for the skin author
    QRect rect;
    Kind kind;
    std::u16string en;
    std::u16string cn;
    int mouseButton = 0; // MouseZone: 1..7, 0 for the palm logo
};

// Rectangles of the advanced page's child controls (EDIT 3 and 4, MACRODISPLAY 1 and 2).
struct Control {
    const char* section;
    int key;
    const char* label;
    QRect rect;
};

const std::vector<Cell>& cells();
const std::vector<Control>& controls();

// FUN_STRING: display names of function codes 1..54.
std::u16string functionName(int code, bool english);

// DPI figure of a step 0..4.
int dpiOfStep(int step);

} // namespace zeb::skingen
