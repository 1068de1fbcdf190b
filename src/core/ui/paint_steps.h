#pragma once

// The paint of the main window as data: a pure function turns the window's state into the list of drawing
// steps that the window layer executes on a copy of the page's normal picture, then shows in one copy to
// the screen. Every rule of the page, header and text layers and of the status line lives here, so the
// look of each state is tested on the step list without a display.
//
// Runs on the window thread. The state it reads is partly written by other threads (the reader, the
// executor, the animation threads); each value is read once per rule, and a paint shows whatever values
// it read.

#include "core/app/animation_state.h"
#include "core/settings/app_state.h"
#include "core/settings/button_function.h"
#include "core/skin/rgb.h"
#include "core/skin/skin_layout.h"
#include "core/ui/main_window_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zeb {

class MacroPanel;

// The pictures a paint copies from. Normal, Over and Down are the three pictures of the page shown; the
// others serve single cells.
enum class PaintPicture : std::uint8_t {
    Normal,      // the composition surface itself
    Over,        // hovered look
    Down,        // pressed and selected look
    DpiKnob,     // the knob of the DPI sliders
    PreviewGrey, // lighting preview with the light off
    PreviewBlue, // lighting preview in the colour of DPI level 1
};

// File name in the skin folder, with its leading backslash, of a picture for the given page.
std::u16string_view pictureName(SkinPage page, PaintPicture picture);

// Copies the rectangle `from` of a picture to `to` on the composition surface, 1:1. A cell copy has `to`
// equal to the top-left corner of `from`; the DPI knob copies the top-left part of its picture into a cell.
struct CopyStep {
    PaintPicture picture = PaintPicture::Over;
    LayoutRect from;
    Point to;
    friend bool operator==(const CopyStep&, const CopyStep&) = default;
};

inline constexpr Rgb kTextWhite{255, 255, 255};
inline constexpr Rgb kTextYellow{255, 255, 0}; // status line
inline constexpr Rgb kTextGreen{0, 255, 0};    // hovered function name
inline constexpr Rgb kTextRed{255, 0, 0};      // enabled DPI level, hovered advanced cell
inline constexpr Rgb kTextGrey{128, 128, 128}; // disabled DPI level

// The text font of a language: the fixed-pitch Latin font for English, the CJK font for Chinese.
enum class TextFont : std::uint8_t { English, Chinese };

enum class TextAlign : std::uint8_t {
    Centred,    // centred in the box both ways
    LeftMiddle, // starts at the box's left edge, centred vertically
};

// Draws `text` with a transparent background. Empty texts have no step.
struct TextStep {
    std::u16string text;
    Rgb colour;
    LayoutRect box;
    TextAlign align = TextAlign::Centred;
    TextFont font = TextFont::English;
    friend bool operator==(const TextStep&, const TextStep&) = default;
};

// Where the renderer puts the top-left corner of a text whose extent in the step's font is
// textWidth x textHeight pixels: both centring divisions truncate toward zero, so a text wider than its
// box starts left of it.
Point textOrigin(const TextStep& step, std::int32_t textWidth, std::int32_t textHeight);

// A frame of `width` pixels drawn inside `box`: the keyboard focus (keyboard_focus.h).
struct FrameStep {
    LayoutRect box;
    Rgb colour;
    std::int32_t width = 2;
    friend bool operator==(const FrameStep&, const FrameStep&) = default;
};

// The focus frame is drawn in the colour the skin's texts take under the cursor (hovered advanced cell,
// hovered pop-up row), so the keyboard's focus looks like the mouse's highlight.
inline constexpr Rgb kFocusFrameColour = kTextRed;
inline constexpr std::int32_t kFocusFrameWidth = 2;

using PaintStep = std::variant<CopyStep, TextStep, FrameStep>;

struct PaintPlan {
    SkinPage page = SkinPage::Main; // whose Normal, Over and Down pictures the steps mean
    std::vector<PaintStep> steps;   // in order: page layer, header layer, text layer, focus frame
};

// What the macro panel shows on the advanced page: its pressed cells (record 4, repeat 6, hold mode 7)
// and the texts that replace the layout texts of cells 4, 38 and 39.
struct AdvancedPanelLook {
    bool recordPressed = false;
    bool repeatPressed = false;
    bool holdPressed = false;
    std::u16string recordCaption;
    std::u16string downCountCaption;
    std::u16string upCountCaption;
    // A recording runs that hears only the keys typed into this window: the status line says so.
    bool recordingWindowKeysOnly = false;
};

AdvancedPanelLook advancedPanelLook(const MacroPanel& panel);

struct PaintInput {
    const AppState& app;
    const MainWindowState& window;
    const AnimationState& animation;
    const SkinLayout& layout;
    const FunctionNameSource& names; // function names of the layout and macro names
    const AdvancedPanelLook& panel;  // read on the advanced page only
};

PaintPlan composeMainWindow(const PaintInput& input);

// What a flip of promptBlinkOn changes on `page`: the status line (header cell 1) and, on the main page,
// the mouse zone of the prompted button. The prompt-blink thread repaints only these.
std::vector<LayoutRect> promptBlinkArea(const SkinLayout& layout, SkinPage page, std::int32_t promptButton);

// The text of the status line (header cell 1).
std::u16string statusText(Language language, bool armed, std::int32_t promptButton, bool promptBlinkOn);
// The status line in place of statusText while the last full settings write failed (AppState).
std::u16string writeFailedStatusText(Language language);

// The status line for a moment after the mouse followed the focus (MainWindowState::followedProfile):
// profile `profile` for `application`, or back to the user's own profile when `application` is empty. A
// long name is cut to fit the line.
std::u16string followedProfileText(Language language, std::int32_t profile, std::u16string_view application);

// The status line while MainWindowState::nextLoginNote: native Wayland windows are followed from the next
// login.
std::u16string nextLoginNoteText(Language language);

// The status line while a recording hears only the keys typed into the driver's window.
std::u16string windowKeysRecordingText(Language language);

// The DPI figure of step 0..4 (3200, 1200, 1600, 2000, 2400); 0 for any other step.
std::int32_t dpiFigureOfStep(std::int32_t step);

} // namespace zeb
