/*
 * Builds, once per run, the table of every skin cell on the four sheets and the four child-control
 * rectangles of the advanced page, and answers two lookups: the display name of a function code in
 * either language, and the DPI figure of a slider step. buildCells fills the table page by page
 * through one local helper. cells() keeps the result in a function-local static, so every caller
 * shares one vector and pointers into it stay valid for the whole run. A cell's index becomes its
 * key in the layout file, so indices are unique within each sheet. Gaps such as 24 or 32 to 40 on
 * the main sheet are simply keys that do not appear.
 */
#include "skin_cells.h"

#include <array>
#include <string>

namespace zeb::skingen {

namespace {

// Widens each character of std::to_string to one UTF-16 code unit; digits and the minus sign are
// ASCII, so 12 gives u"12" and -3 gives u"-3".
std::u16string num(int n) {
    std::u16string s;
    for (char c : std::to_string(n))
        s.push_back(static_cast<char16_t>(c));
    return s;
}

// Rectangles are in pixels of the 800 by 560 window. en and cn default to empty for cells whose
// text is drawn in the picture or filled in by the program, and mouseButton only matters for
// MouseZone cells.
std::vector<Cell> buildCells() {
    std::vector<Cell> t;
    // Appends in call order; the order within the vector does not matter to the layout writer,
    // which sorts each sheet by index.
    auto add = [&](Sheet sheet, int index, const char* label, QRect rect, Kind kind, std::u16string en = {},
                   std::u16string cn = {}, int mouseButton = 0) {
        t.push_back({sheet, index, label, rect, kind, std::move(en), std::move(cn), mouseButton});
    };
    const Sheet M = Sheet::Main;

    // Header, on every page: title bar, page tabs and profiles, status bar.
    add(M, 0, "title", QRect(54, 9, 250, 28), Kind::Label, u"KT7 GAMING MOUSE", u"KT7宏编程电竞鼠标");
    add(M, 1, "status", QRect(24, 520, 522, 28), Kind::Field);
    add(M, 2, "cancel", QRect(560, 520, 104, 28), Kind::Button, u"Cancel", u"取消");
    add(M, 3, "apply", QRect(672, 520, 104, 28), Kind::Button, u"Apply", u"应用");
    // Five profile chips 42 px apart, indices 4 to 8 with labels 1 to 5: chip i = 2 (label 3)
    // starts at x = 566 + 84 = 650.
    for (int i = 0; i < 5; ++i)
        add(M, 4 + i, "profile", QRect(566 + i * 42, 54, 38, 32), Kind::Chip, num(i + 1), num(i + 1));
    // Tab indices 9, 10 and 11 are the values the previews pass as the pressed tab of the main,
    // advanced and lighting pages.
    add(M, 9, "tab main", QRect(20, 54, 132, 32), Kind::Tab, u"MAIN", u"主页面");
    add(M, 10, "tab advanced", QRect(156, 54, 132, 32), Kind::Tab, u"ADVANCED", u"高级设置");
    add(M, 11, "tab lighting", QRect(292, 54, 132, 32), Kind::Tab, u"LIGHTING", u"灯光设置");
    add(M, 12, "minimize", QRect(722, 10, 24, 24), Kind::IconMinimize);
    add(M, 13, "hide", QRect(750, 10, 24, 24), Kind::IconHide);
    add(M, 14, "import", QRect(380, 10, 70, 24), Kind::Button, u"Import", u"导入");
    add(M, 15, "export", QRect(454, 10, 70, 24), Kind::Button, u"Export", u"导出");
    add(M, 16, "reset", QRect(528, 10, 70, 24), Kind::Button, u"Reset", u"重置");
    add(M, 17, "chinese", QRect(608, 10, 40, 24), Kind::Chip, u"中文", u"中文");
    add(M, 18, "english", QRect(650, 10, 40, 24), Kind::Chip, u"EN", u"EN");
    add(M, 19, "web", QRect(694, 10, 24, 24), Kind::IconWeb);

    // Main page: the buttons on the left, with the mouse; the DPI levels on the right.
    add(M, 20, "buttons title", QRect(28, 102, 364, 24), Kind::Label, u"BUTTON ASSIGNMENT", u"按键设置");
    add(M, 21, "dpi title", QRect(424, 102, 348, 24), Kind::Label, u"DPI SETTINGS", u"DPI 设置");
    add(M, 22, "wheel title", QRect(28, 462, 116, 28), Kind::Label, u"Wheel", u"滚轮");
    add(M, 23, "buttons hint", QRect(28, 424, 364, 22), Kind::Label, u"Click a function to change it",
        u"点击功能即可更改");
    // Seven function fields, indices 25 to 31, 40 px apart from y 136, so the last one (i = 6)
    // starts at y 376.
    for (int i = 0; i < 7; ++i)
        add(M, 25 + i, "function", QRect(56, 136 + i * 40, 170, 30), Kind::Function);
    add(M, 41, "wheel 0", QRect(152, 462, 116, 28), Kind::Button, u"Mode 1", u"模式一");
    add(M, 42, "wheel 1", QRect(274, 462, 116, 28), Kind::Button, u"Mode 2", u"模式二");
    // Each DPI level k takes a 94 px band from y0 = 132 + (k - 1) * 94, so level 4 starts at 414.
    // It owns toggle 45 + k, label 49 + k, select 53 + k, current 79 + k and values 55 + 5k + v,
    // which gives 46..49, 50..53, 54..57, 80..83 and 60..79 with no overlap.
    for (int k = 1; k <= 4; ++k) {
        const int y0 = 132 + (k - 1) * 94;
        add(M, 45 + k, "level on", QRect(436, y0 + 8, 24, 24), Kind::Toggle);
        add(M, 49 + k, "level label", QRect(466, y0 + 8, 100, 24), Kind::Label, u"LEVEL " + num(k), u"档位 " + num(k));
        add(M, 53 + k, "level select", QRect(740, y0 + 8, 24, 24), Kind::Radio);
        // The current marker has the same rectangle as the select radio, so the two are told apart
        // only by index.
        add(M, 79 + k, "level current", QRect(740, y0 + 8, 24, 24), Kind::Radio);
        // The slider runs from the lowest figure to the highest: step 1 (1200) first, step 0 (3200) last.
        for (int v = 0; v < 5; ++v) {
            // Rotating by (v + 4) % 5 sends step 0 to the last slot: v = 0 gives position 4 (x
            // 696), v = 1 gives 0 (x 440), and v = 4 gives 3 (x 632).
            const int position = (v + 4) % 5;
            add(M, 55 + 5 * k + v, "dpi value", QRect(440 + position * 64, y0 + 42, 64, 26), Kind::DpiValue);
        }
    }
    // The mouse, seen from above; cell 89 + N lights button N, cell 89 the palm logo.
    add(M, 89, "mouse logo", QRect(302, 340, 40, 40), Kind::MouseZone, {}, {}, 0);
    add(M, 90, "mouse left", QRect(266, 134, 48, 110), Kind::MouseZone, {}, {}, 1);
    add(M, 91, "mouse right", QRect(330, 134, 48, 110), Kind::MouseZone, {}, {}, 2);
    add(M, 92, "mouse wheel", QRect(314, 150, 16, 44), Kind::MouseZone, {}, {}, 3);
    add(M, 93, "mouse back", QRect(252, 290, 16, 30), Kind::MouseZone, {}, {}, 4);
    add(M, 94, "mouse forward", QRect(252, 254, 16, 30), Kind::MouseZone, {}, {}, 5);
    add(M, 95, "mouse dpi", QRect(314, 202, 16, 24), Kind::MouseZone, {}, {}, 6);
    add(M, 96, "mouse fire", QRect(376, 254, 16, 34), Kind::MouseZone, {}, {}, 7);

    // Advanced page: the macro editor on the left, speeds and fire time on the right.
    const Sheet A = Sheet::Advanced;
    add(A, 0, "import", QRect(28, 456, 96, 28), Kind::Button, u"Import", u"导入");
    add(A, 1, "export", QRect(130, 456, 96, 28), Kind::Button, u"Export", u"导出");
    add(A, 2, "new", QRect(186, 382, 86, 28), Kind::Button, u"New", u"新建");
    add(A, 3, "delete", QRect(278, 382, 86, 28), Kind::Button, u"Delete", u"删除");
    add(A, 4, "record", QRect(370, 382, 88, 28), Kind::Button, u"Record", u"录制");
    add(A, 5, "set repeat", QRect(186, 418, 86, 28), Kind::Button, u"Set", u"设置");
    add(A, 6, "loop", QRect(278, 418, 86, 28), Kind::Button, u"Loop", u"循环");
    add(A, 7, "hold", QRect(370, 418, 88, 28), Kind::Button, u"Hold", u"按住重复");
    // Ten chips per row, 28 px apart: pointer speeds at indices 8 to 17, wheel lines at 18 to 27,
    // labelled 1 to 10. The tenth chip spans x 742 to 768.
    for (int i = 0; i < 10; ++i) {
        add(A, 8 + i, "pointer speed", QRect(490 + i * 28, 132, 26, 28), Kind::Chip, num(i + 1), num(i + 1));
        add(A, 18 + i, "wheel lines", QRect(490 + i * 28, 206, 26, 28), Kind::Chip, num(i + 1), num(i + 1));
    }
    // The bar's width of 204 is the base of the filled part the advanced preview draws.
    add(A, 30, "fire time", QRect(524, 282, 204, 28), Kind::FireBar);
    add(A, 31, "fire plus", QRect(734, 282, 28, 28), Kind::Chip, u"+", u"+");
    add(A, 32, "fire minus", QRect(490, 282, 28, 28), Kind::Chip, u"-", u"-");
    add(A, 33, "fire value", QRect(576, 318, 100, 26), Kind::Field);
    add(A, 34, "macro title", QRect(28, 102, 430, 24), Kind::Label, u"MACRO EDITOR", u"宏编辑");
    add(A, 35, "repeat label", QRect(28, 418, 70, 28), Kind::Label, u"Repeat", u"次数");
    add(A, 36, "down label", QRect(232, 456, 64, 28), Kind::Label, u"Down", u"按下");
    add(A, 37, "up label", QRect(344, 456, 64, 28), Kind::Label, u"Up", u"弹起");
    add(A, 38, "down count", QRect(296, 456, 40, 28), Kind::Field);
    add(A, 39, "up count", QRect(408, 456, 40, 28), Kind::Field);
    add(A, 40, "pointer title", QRect(490, 102, 282, 24), Kind::Label, u"POINTER SPEED", u"指针速度");
    add(A, 41, "wheel title", QRect(490, 176, 282, 24), Kind::Label, u"SCROLL LINES", u"滚轮行数");
    add(A, 42, "fire title", QRect(490, 250, 282, 24), Kind::Label, u"FIRE INTERVAL", u"连发间隔");
    add(A, 43, "loop hint", QRect(490, 376, 282, 24), Kind::Label, u"Loop: repeat by count", u"循环：按次数重复");
    add(A, 44, "hold hint", QRect(490, 404, 282, 24), Kind::Label, u"Hold: repeat while held", u"按住重复：按住时重复");

    // Lighting page: the modes on the left, the preview on the right.
    const Sheet C = Sheet::Color;
    // The two arrays are read with the same i, so the i-th English and Chinese names describe the
    // same mode, which takes cell index i and a 52 px row.
    const std::array<std::u16string, 4> modesEn{u"Breathing", u"Flashing", u"Steady", u"Off"};
    const std::array<std::u16string, 4> modesCn{u"呼吸", u"闪烁", u"常亮", u"关闭"};
    for (int i = 0; i < 4; ++i)
        add(C, i, "mode", QRect(48, 140 + i * 52, 324, 40), Kind::Button, modesEn[i], modesCn[i]);
    add(C, 5, "mode title", QRect(28, 102, 364, 24), Kind::Label, u"LIGHTING MODE", u"灯光模式");
    add(C, 6, "colour hint", QRect(28, 360, 364, 24), Kind::Label, u"Colour follows the DPI level",
        u"灯光颜色随 DPI 档位变化");
    add(C, 7, "preview title", QRect(424, 102, 348, 24), Kind::Label, u"PREVIEW", u"效果预览");
    add(C, 8, "dpi label", QRect(470, 452, 110, 30), Kind::Label, u"Current DPI", u"当前 DPI");
    add(C, 9, "dpi value", QRect(584, 452, 120, 30), Kind::Field);
    add(C, 11, "preview", QRect(478, 132, 236, 306), Kind::Preview);

    // Warning dialog.
    const Sheet W = Sheet::Warning;
    add(W, 0, "go on", QRect(56, 116, 132, 34), Kind::Button, u"Continue", u"继续");
    add(W, 1, "give up", QRect(212, 116, 132, 34), Kind::Button, u"Cancel", u"取消");
    add(W, 2, "message", QRect(20, 58, 360, 40), Kind::Label, u"Left Click moves to the next button. Go on?",
        u"左键功能将移至下一个按键，是否继续？");
    return t;
}

} // namespace

// Built on the first call and kept for the rest of the run; a function-local static is initialised
// once even with concurrent callers, so the returned reference never dangles.
const std::vector<Cell>& cells() {
    static const std::vector<Cell> table = buildCells();
    return table;
}

// Keys 1 and 2 appear in MACRODISPLAY and 3 and 4 in EDIT. The layout writer gives these
// rectangles an empty text slot.
const std::vector<Control>& controls() {
    static const std::vector<Control> table{
        {"MACRODISPLAY", 1, "macro list", QRect(28, 132, 150, 240)},
        {"MACRODISPLAY", 2, "event list", QRect(186, 132, 272, 240)},
        {"EDIT", 3, "repeat count", QRect(102, 418, 76, 28)},
        {"EDIT", 4, "macro name", QRect(28, 382, 150, 28)},
    };
    return table;
}

// First looks the code up linearly in the named table; codes not found there fall to the macro
// range or to Reserved. Thus 9 gives Macro, while 20, 27 to 30, 53, 54 and any code outside 1 to
// 54 give Reserved.
std::u16string functionName(int code, bool english) {
    struct Name {
        int code;
        const char16_t* en;
        const char16_t* cn;
    };
    static const Name names[] = {
        {1, u"Left Click", u"左键"},
        {2, u"Right Click", u"右键"},
        {3, u"Middle Click", u"中键"},
        {4, u"Forward", u"前进"},
        {5, u"Back", u"后退"},
        {6, u"DPI Cycle", u"DPI 循环"},
        {7, u"Advanced", u"高级功能"},
        {8, u"Multimedia", u"多媒体"},
        {9, u"Macro", u"宏"},
        {10, u"Shortcuts", u"快捷键"},
        {11, u"Scroll Up", u"滚轮向上"},
        {12, u"Scroll Down", u"滚轮向下"},
        {13, u"Fire Key", u"连发键"},
        {14, u"Double Click", u"双击"},
        {15, u"Triple Click", u"三连击"},
        {16, u"Disabled", u"禁用"},
        {17, u"DPI Up", u"DPI 加"},
        {18, u"DPI Down", u"DPI 减"},
        {19, u"Light On/Off", u"灯光开关"},
        {21, u"Play/Pause", u"播放/暂停"},
        {22, u"Next Track", u"下一曲"},
        {23, u"Previous Track", u"上一曲"},
        {24, u"Volume Up", u"音量加"},
        {25, u"Volume Down", u"音量减"},
        {26, u"Mute", u"静音"},
        {31, u"Copy (Ctrl+C)", u"复制 (Ctrl+C)"},
        {32, u"Paste (Ctrl+V)", u"粘贴 (Ctrl+V)"},
        {33, u"Select All (Ctrl+A)", u"全选 (Ctrl+A)"},
        {34, u"Undo (Ctrl+Z)", u"撤销 (Ctrl+Z)"},
        {35, u"Close (Alt+F4)", u"关闭窗口 (Alt+F4)"},
        {36, u"My Computer", u"我的电脑"},
        {37, u"Lock Screen", u"锁定电脑"},
        {38, u"Calculator", u"计算器"},
        {39, u"Command Prompt", u"命令提示符"},
        {40, u"Next Profile", u"下一配置"},
    };
    for (const Name& n : names)
        if (n.code == code)
            return english ? n.en : n.cn;
    // Macro slots 41 to 52 are numbered from 1: code 45 gives "Macro 5" (45 - 40), code 52 gives
    // "Macro 12".
    if (code >= 41 && code <= 52)
        return (english ? u"Macro " : u"宏 ") + num(code - 40);
    return english ? u"Reserved" : u"保留";
}

// Step 0 is the highest figure (3200) and steps 1 to 4 climb from 1200 by 400, which is why
// buildCells puts step 0 at the right end of the slider. Any step outside 0 to 4 gives 0 instead
// of indexing the array.
int dpiOfStep(int step) {
    static constexpr std::array<int, 5> dpi{3200, 1200, 1600, 2000, 2400};
    return step >= 0 && step < 5 ? dpi[static_cast<std::size_t>(step)] : 0;
}

} // namespace zeb::skingen
