/*
 * Turns the window's state into a paint plan without drawing anything. composeMainWindow binds a
 * Composer to the input and an empty plan, and compose() settles the page and the font and then
 * appends four layers: the page layer (the hovered cell and the page's own selections), the header
 * layer, the text layer, and the keyboard focus frame. Copies go through copyRect, which drops
 * empty rectangles, and texts go through text, which drops empty strings, so blank captions and
 * out-of-table cells add no step. The free functions below give picture names, text placement, the
 * macro panel's look, the prompt-blink repaint area and the status-line texts that the text layer
 * uses.
 */
#include "core/ui/paint_steps.h"

#include "core/macros/macro_panel.h"
#include "core/text/decimal.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"
#include "core/ui/keyboard_focus.h"

#include <algorithm>
#include <array>
#include <span>

namespace zeb {

namespace {

// Header cells are main cells 0..kLastHeaderCell. On the advanced and colour pages the text layer
// treats slots below this count as header cells and the rest as page cells counted from 0.
constexpr std::int32_t kHeaderCells = main_cells::kLastHeaderCell + 1;
// The fire time at which the fire bar fills its whole cell; it is also the upper clamp bound for
// that time.
constexpr std::int32_t kFireTimeMax = 300;

// Main cells 0..53 on the main page; the header and the page's own cells on the others.
constexpr std::int32_t kMainSlots = 54;
// On the advanced page these 66 slots cover the header cells and then advanced cells
// 0..65-kHeaderCells, so the advanced table must hold at least that many cells for textLayer's
// direct indexing.
constexpr std::int32_t kAdvancedSlots = 66;
constexpr std::int32_t kColorSlots = 33;

// The colour page draws from the lighting table; any page value other than Advanced or Color falls
// back to the main table.
std::span<const LayoutCell> pageTable(const SkinLayout& layout, SkinPage page) {
    switch (page) {
    case SkinPage::Advanced:
        return layout.advancedCells;
    case SkinPage::Color:
        return layout.lightingCells;
    case SkinPage::Main:
    default:
        return layout.mainCells;
    }
}

// The index is widened to 64 bits, and any negative or too-large index gives null instead of
// reading past the table. For example, index 255 (kNoCell) against a 54-cell table yields null, so
// copyCell adds nothing.
const LayoutCell* cellAt(std::span<const LayoutCell> table, std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(table.size()) ? &table[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

// The level whose indicator and DPI figure are shown. A level outside 0..3 only comes from a hand-edited
// file; the full settings write gives the mouse the first level then, and the window shows the same.
std::int32_t shownLevel(std::int32_t dpiLevel) {
    // For example, a dpiLevel of 5 becomes 0, so mainPage presses the indicator of level 1
    // (shownLevel + 1).
    return dpiLevel >= 0 && dpiLevel < kDpiLevelCount ? dpiLevel : 0;
}

// Holds the input and the plan by reference for a single composition. font_ is set in compose()
// before any text step is made, so the layers must only run through compose().
class Composer {
public:
    Composer(const PaintInput& in, PaintPlan& plan) : in_(in), plan_(plan) {}

    // Copies a cell from `picture` onto itself at the same position. An index with no cell in the
    // table adds no step.
    void copyCell(std::span<const LayoutCell> table, std::int64_t index, PaintPicture picture) {
        if (const LayoutCell* c = cellAt(table, index))
            copyRect(picture, c->rect(), {c->x, c->y});
    }
    // A rectangle with no area adds no step, which covers a fire bar of zero width and an empty
    // layout cell.
    void copyRect(PaintPicture picture, LayoutRect from, Point to) {
        if (!from.isEmpty())
            plan_.steps.emplace_back(CopyStep{picture, from, to});
    }
    // Each text step records the font_ chosen in compose(). An empty string, such as a missing
    // caption or an unknown DPI figure, adds no step.
    void text(std::u16string s, Rgb colour, LayoutRect box, TextAlign align) {
        if (!s.empty())
            plan_.steps.emplace_back(TextStep{std::move(s), colour, box, align, font_});
    }

    // Later steps paint over earlier ones. Texts therefore follow all copies so they sit on the
    // pictures, and the focus frame comes last so nothing covers it.
    void compose() {
        // Only the page switches set the page; anything else is drawn as the main page.
        SkinPage page = in_.app.currentPage;
        if (page != SkinPage::Advanced && page != SkinPage::Color)
            page = SkinPage::Main;
        // plan_.page records the normalised page, so the window layer resolves Normal, Over and
        // Down to the same pictures the steps were planned for.
        plan_.page = page;
        // One font is chosen per paint and applies to every text step of the plan.
        font_ = isEnglish(in_.app.language) ? TextFont::English : TextFont::Chinese;
        pageLayer(page);
        headerLayer(page);
        textLayer(page);
        // Only once the keyboard has moved the focus: a mouse user never sees a frame. The map outlives the
        // pointer into it.
        const std::vector<ClickCell> cells = clickMap(in_.layout, page);
        if (const ClickCell* focus = shownFocus(in_.window, cells); focus && focus->role != CellRole::ChildControl)
            plan_.steps.emplace_back(FrameStep{focus->rect, kFocusFrameColour, kFocusFrameWidth});
    }

private:
    // The hovered cell is copied from Down while the left button is held and from Over otherwise.
    // kNoCell skips the copy, and an index past the page's table is dropped by cellAt.
    void pageLayer(SkinPage page) {
        const MainWindowState& w = in_.window;
        const std::int32_t hovered = page == SkinPage::Main       ? w.hoverMain
                                     : page == SkinPage::Advanced ? w.hoverAdvanced
                                                                  : w.hoverLighting;
        if (hovered != kNoCell)
            copyCell(pageTable(in_.layout, page), hovered, w.pressed ? PaintPicture::Down : PaintPicture::Over);
        // compose() has already reduced the page to one of these three values, so this switch
        // needs no default.
        switch (page) {
        case SkinPage::Main:
            mainPage();
            break;
        case SkinPage::Advanced:
            advancedPage();
            break;
        case SkinPage::Color:
            colorPage();
            break;
        }
    }

    // The level cells are numbered 1..kDpiLevelCount, hence shownLevel + 1. dpiValueCell and
    // dpiEnabled are indexed from 1 to kDpiLevelCount, so their entry 0 is not read here.
    void mainPage() {
        const ProfileSettings& s = in_.app.settings;
        const auto& cells = in_.layout.mainCells;
        // For example, dpiLevel 2 presses the indicator of level 3, and dpiLevel 7 presses the
        // indicator of level 1.
        copyCell(cells, main_cells::levelIndicatorCell(shownLevel(s.dpiLevel) + 1), PaintPicture::Down);
        for (int k = 1; k <= kDpiLevelCount; ++k) {
            // The knob is drawn only on one of the level's own five value cells; a value cell from a
            // hand-edited step that is not one of them leaves the slider without a knob.
            const std::int32_t valueCell = s.dpiValueCell[k];
            const std::int32_t first = main_cells::dpiValueCell(k, 0);
            // This range check is what keeps the direct cells[] indexing below inside the level's
            // own value cells.
            if (valueCell >= first && valueCell < first + main_cells::kDpiStepsPerLevel) {
                const LayoutCell& c = cells[static_cast<std::size_t>(valueCell)];
                // The knob takes the top-left part of the DpiKnob picture, sized to the cell, and
                // places it at the cell's corner.
                copyRect(PaintPicture::DpiKnob, {0, 0, c.width, c.height}, {c.x, c.y});
            }
            // Only the exact value 1 shows a level as enabled; any other value leaves its toggle
            // unpressed.
            if (s.dpiEnabled[k] == 1)
                copyCell(cells, main_cells::levelToggleCell(k), PaintPicture::Down);
        }
        // A wheelStatus of 0 presses wheel cell 0, and any other value presses wheel cell 1.
        copyCell(cells, s.wheelStatus == 0 ? main_cells::kWheelCell0 : main_cells::kWheelCell1, PaintPicture::Down);

        const std::int32_t hover = in_.window.hoverMain;
        // A return of 0 means the hovered cell is not a function cell. Hovering a function cell
        // lights that button's zone on the mouse and replaces the prompt blink for this paint.
        if (const int button = buttonOfFunctionCell(hover); button != 0) {
            copyCell(cells, main_cells::mouseZoneCell(button), PaintPicture::Over);
        } else if (!in_.app.armed) {
            // Buttons 1..7, or the logo for 0; any other prompt number has no place on the mouse.
            const std::int32_t prompt = in_.app.promptButton;
            // While promptBlinkOn the zone shows Over, and otherwise it shows Down, so it
            // alternates with each flip.
            if (prompt >= 0 && prompt <= kButtonCount)
                copyCell(cells, main_cells::mouseZoneCell(prompt),
                         in_.app.promptBlinkOn ? PaintPicture::Over : PaintPicture::Down);
        }
    }

    void advancedPage() {
        const ProfileSettings& s = in_.app.settings;
        const auto& cells = in_.layout.advancedCells;
        // A pointer speed above 9 gives the desktop the speed of 9, so that cell shows it. A wheel speed
        // above 9 matches no cell and none is shown.
        copyCell(cells,
                 advanced_cells::pointerSpeedCell(
                     std::min<std::int32_t>(s.pointerSpeed, advanced_cells::kSpeedValueCount - 1)),
                 PaintPicture::Down);
        if (s.wheelSpeed < advanced_cells::kSpeedValueCount)
            copyCell(cells, advanced_cells::wheelSpeedCell(s.wheelSpeed), PaintPicture::Down);

        // The bar fills the cell from the left in proportion to the fire time; a time outside 0..300 from
        // a hand-edited file is drawn as the nearest end, so the bar never leaves its cell.
        const LayoutCell& bar = cells[advanced_cells::kFireSliderCell];
        // Worked example: fire time 150 in a 200-pixel bar gives 150*200/300 = 100 pixels; 450 is
        // clamped to 300 and fills the bar. The product is computed in 64 bits so a wide cell
        // cannot overflow it.
        const std::int64_t fire = std::clamp<std::int32_t>(s.fireTime, 0, kFireTimeMax);
        const std::int64_t width = std::max<std::int32_t>(bar.width, 0);
        const auto w = static_cast<std::int32_t>(fire * width / kFireTimeMax);
        // The bar is the left part of the Down picture, copied onto the bar cell at the cell's own
        // position.
        copyRect(PaintPicture::Down, LayoutCell{bar.x, bar.y, w, bar.height, {}}.rect(), {bar.x, bar.y});

        // The pressed looks come from the macro panel (advancedPanelLook), not from the settings.
        if (in_.panel.recordPressed)
            copyCell(cells, advanced_cells::kRecordCell, PaintPicture::Down);
        if (in_.panel.repeatPressed)
            copyCell(cells, advanced_cells::kRepeatCell, PaintPicture::Down);
        if (in_.panel.holdPressed)
            copyCell(cells, advanced_cells::kHoldToRepeatCell, PaintPicture::Down);
    }

    void colorPage() {
        const auto& cells = in_.layout.lightingCells;
        const std::uint8_t mode = in_.app.settings.ledMode;
        // A mode whose cell would lie past the last mode cell presses no mode cell.
        if (lighting_cells::ledModeCell(mode) <= lighting_cells::kLastLedModeCell)
            copyCell(cells, lighting_cells::ledModeCell(mode), PaintPicture::Down);

        // Level 0 blue, 1 pink (the normal picture already shows it), 2 red, 3 purple.
        if (in_.animation.ledPreviewDark) {
            // The dark preview replaces any level colour and skips the level switch.
            copyCell(cells, lighting_cells::kPreviewCell, PaintPicture::PreviewGrey);
            return;
        }
        // Level 1, and any level outside 0..3, adds no copy, so the normal picture's pink stays
        // visible.
        switch (in_.animation.ledPreviewLevel) {
        case 0:
            copyCell(cells, lighting_cells::kPreviewCell, PaintPicture::PreviewBlue);
            break;
        case 2:
            copyCell(cells, lighting_cells::kPreviewCell, PaintPicture::Over);
            break;
        case 3:
            copyCell(cells, lighting_cells::kPreviewCell, PaintPicture::Down);
            break;
        default:
            break;
        }
    }

    // For each header cell the first matching rule decides: current profile, hovered, current tab, active
    // language.
    void headerLayer(SkinPage page) {
        // Header cells are main cells on every page, so hoverMain and the main table are used even
        // on the advanced and colour pages.
        const auto& cells = in_.layout.mainCells;
        const std::int32_t profile = in_.app.currentProfile;
        // Only profiles 1..5 have a cell; a hand-edited CurConfig presses none (and never another header
        // cell such as apply).
        const std::int32_t profileCell =
            profile >= kFirstProfile && profile <= kLastProfile ? main_cells::profileCell(profile) : -1;
        const std::int32_t tab = main_cells::tabCell(page);
        // Only the exact values show a language pressed: VER_SEL 2 gives English texts with neither cell down.
        const Language language = in_.app.language;
        // As with profileCell, -1 stands for no cell; it never equals a loop index, since the loop
        // starts at 0.
        const std::int32_t languageCell = language == 0   ? main_cells::kChineseCell
                                          : language == 1 ? main_cells::kEnglishCell
                                                          : -1;
        // The profile cell stays Down even while it is hovered, and a hovered cell shows the hover
        // look rather than its tab or language look.
        for (std::int32_t i = 0; i < kHeaderCells; ++i) {
            if (i == profileCell)
                copyCell(cells, i, PaintPicture::Down);
            else if (i == in_.window.hoverMain)
                copyCell(cells, i, in_.window.pressed ? PaintPicture::Down : PaintPicture::Over);
            else if (i == tab || i == languageCell)
                copyCell(cells, i, PaintPicture::Down);
        }
    }

    void textLayer(SkinPage page) {
        const std::int32_t slots = page == SkinPage::Main       ? kMainSlots
                                   : page == SkinPage::Advanced ? kAdvancedSlots
                                                                : kColorSlots;
        const ProfileSettings& s = in_.app.settings;
        const std::span<const LayoutCell> table = pageTable(in_.layout, page);
        for (std::int32_t slot = 0; slot < slots; ++slot) {
            // On the main page each slot is a main cell index. Elsewhere the slots past the header
            // map to the page table from 0; for example, slot kHeaderCells + 4 on the advanced
            // page is advanced cell 4.
            const bool header = page == SkinPage::Main || slot < kHeaderCells;
            const std::int32_t index = header ? slot : slot - kHeaderCells;
            const LayoutCell& c =
                header ? in_.layout.mainCells[static_cast<std::size_t>(index)] : table[static_cast<std::size_t>(index)];
            Rgb colour = slot == main_cells::kStatusCell ? kTextYellow : kTextWhite;

            // The status line takes the first case that applies: window-keys recording (advanced
            // page only), a failed write, the followed-profile note, the next-login note, and
            // finally the normal armed or prompt text.
            if (header && index == main_cells::kStatusCell) {
                // After a failed full write the settings are neither saved nor (maybe) in the mouse.
                text(page == SkinPage::Advanced && in_.panel.recordingWindowKeysOnly
                         ? windowKeysRecordingText(in_.app.language)
                     : in_.app.settingsWriteFailed ? writeFailedStatusText(in_.app.language)
                     : in_.window.followedProfile != 0
                         ? followedProfileText(in_.app.language, in_.window.followedProfile,
                                               in_.window.followedApplication)
                     : in_.window.nextLoginNote
                         ? nextLoginNoteText(in_.app.language)
                         : statusText(in_.app.language, in_.app.armed, in_.app.promptButton, in_.app.promptBlinkOn),
                     colour, c.rect(), TextAlign::Centred);
                continue;
            }
            // On the main page each function cell shows the name of the function assigned to its
            // button, in green while hovered. The names are indented 5 pixels, and a left edge
            // that is already at INT32_MAX stays there rather than overflowing.
            if (const int button = buttonOfFunctionCell(index); page == SkinPage::Main && button != 0) {
                // buttonFunction is indexed by the button number itself, not by the cell.
                const ButtonFunctionCode code = s.buttonFunction[static_cast<std::size_t>(button)];
                LayoutRect box = c.rect();
                box.left = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{box.left} + 5, INT32_MAX));
                text(displayNameFor(code, in_.names), index == in_.window.hoverMain ? kTextGreen : kTextWhite, box,
                     TextAlign::LeftMiddle);
                continue;
            }
            std::u16string label = c.text;
            if (page == SkinPage::Main && index >= main_cells::levelLabelCell(1) &&
                index <= main_cells::levelLabelCell(kDpiLevelCount)) {
                // For example, the cell at levelLabelCell(1) + 2 is the label of level 3; it is
                // red while level 3 is enabled and grey otherwise.
                const int k = index - main_cells::levelLabelCell(1) + 1;
                colour = s.dpiEnabled[static_cast<std::size_t>(k)] == 1 ? kTextRed : kTextGrey;
            } else if (page == SkinPage::Color && !header && index == lighting_cells::kDpiFigureCell) {
                // The figure follows the DPI step applied to the shown level. A step with no known
                // figure gives 0, which becomes an empty label and so no text step.
                const std::int32_t figure =
                    dpiFigureOfStep(in_.app.appliedDpiValue[static_cast<std::size_t>(shownLevel(s.dpiLevel) + 1)]);
                label = figure != 0 ? formatDecimal(figure) : std::u16string();
            } else if (page == SkinPage::Advanced && !header) {
                // The text shows the stored fire time as it is, so a hand-edited 450 reads "450ms"
                // while the bar is drawn full.
                if (index == advanced_cells::kFireTimeTextCell)
                    label = formatDecimal(s.fireTime) + u"ms";
                else if (index == advanced_cells::kRecordCell)
                    label = in_.panel.recordCaption;
                else if (index == advanced_cells::kDownCountCell)
                    label = in_.panel.downCountCaption;
                else if (index == advanced_cells::kUpCountCell)
                    label = in_.panel.upCountCaption;
                // Every advanced-page cell turns red while hovered, including cells that keep
                // their layout text.
                if (index == in_.window.hoverAdvanced)
                    colour = kTextRed;
            }
            text(std::move(label), colour, c.rect(), TextAlign::Centred);
        }
    }

    // Both references must outlive the Composer; composeMainWindow keeps it alive only for the
    // single compose() call.
    const PaintInput& in_;
    PaintPlan& plan_;
    TextFont font_ = TextFont::English;
};

} // namespace

// The page's underlying value selects one of the three name rows, and a value past them uses the
// first row. DpiKnob and the two previews name the same file on every page.
std::u16string_view pictureName(SkinPage page, PaintPicture picture) {
    struct PagePictures {
        std::u16string_view normal, over, down;
    };
    static constexpr std::array<PagePictures, 3> pages{{
        {u"\\main_normal.jpg", u"\\main_over.jpg", u"\\main_down.jpg"},
        {u"\\advanced_normal.jpg", u"\\advanced_over.jpg", u"\\advanced_down.jpg"},
        {u"\\color_normal_pink.jpg", u"\\color_over_red.jpg", u"\\color_down_purple.jpg"},
    }};
    const auto p = static_cast<std::size_t>(page);
    const PagePictures& names = pages[p < pages.size() ? p : 0];
    switch (picture) {
    case PaintPicture::Normal:
        return names.normal;
    case PaintPicture::Over:
        return names.over;
    case PaintPicture::Down:
        return names.down;
    case PaintPicture::DpiKnob:
        return u"\\dpi_slider.jpg";
    case PaintPicture::PreviewGrey:
        return u"\\color_normal_gray.jpg";
    case PaintPicture::PreviewBlue:
        return u"\\color_over_blue.jpg";
    }
    // Reached only by a picture value outside the enumerators, which then gets the page's normal
    // picture.
    return names.normal;
}

// Example: a box from 10 to 110 with a 60-pixel text gives x = 10 + 40/2 = 30; a 120-pixel text
// gives 10 + (-10)/2 = 5. The arithmetic is done in 64 bits and clamped back to 32 bits.
// LeftMiddle keeps the box's left edge and centres only vertically.
Point textOrigin(const TextStep& step, std::int32_t textWidth, std::int32_t textHeight) {
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const LayoutRect& b = step.box;
    const std::int64_t y = b.top + (std::int64_t{b.bottom} - b.top - textHeight) / 2;
    if (step.align == TextAlign::LeftMiddle)
        return {b.left, clamp32(y)};
    return {clamp32(b.left + (std::int64_t{b.right} - b.left - textWidth) / 2), clamp32(y)};
}

// A cell with no caption gets an empty string, so the text layer draws no text there.
// recordingWindowKeysOnly is not set here and keeps its default of false.
AdvancedPanelLook advancedPanelLook(const MacroPanel& panel) {
    using namespace advanced_cells;
    return {panel.advancedCellPressed(kRecordCell),
            panel.advancedCellPressed(kRepeatCell),
            panel.advancedCellPressed(kHoldToRepeatCell),
            panel.advancedCellCaption(kRecordCell).value_or(std::u16string()),
            panel.advancedCellCaption(kDownCountCell).value_or(std::u16string()),
            panel.advancedCellCaption(kUpCountCell).value_or(std::u16string())};
}

PaintPlan composeMainWindow(const PaintInput& input) {
    PaintPlan plan;
    // The reserve sets only the starting capacity; plans with more steps still grow as needed.
    plan.steps.reserve(96);
    Composer(input, plan).compose();
    return plan;
}

std::vector<LayoutRect> promptBlinkArea(const SkinLayout& layout, SkinPage page, std::int32_t promptButton) {
    // The status cell is always part of the area. The mouse zone is added under the same range
    // check as mainPage, without mainPage's armed and hover conditions, so the area covers at
    // least what a flip can change.
    std::vector<LayoutRect> area{layout.mainCells[main_cells::kStatusCell].rect()};
    if (page == SkinPage::Main && promptButton >= 0 && promptButton <= kButtonCount)
        area.push_back(layout.mainCells[static_cast<std::size_t>(main_cells::mouseZoneCell(promptButton))].rect());
    return area;
}

std::u16string statusText(Language language, bool armed, std::int32_t promptButton, bool promptBlinkOn) {
    // When the blink is off, the digit is replaced by a blank: prompt 3 shows "[3]" and then "[
    // ]". An armed driver ignores the prompt entirely.
    const std::u16string p = promptBlinkOn ? formatDecimal(promptButton) : std::u16string(u" ");
    if (isEnglish(language))
        return armed ? u"OK,driver is working..." : u"Configuration done,click key [" + p + u"] to start driver";
    return armed ? u"驱动运行中..." : u"配置完成，请点击鼠标第[" + p + u"]键运行驱动";
}

std::u16string followedProfileText(Language language, std::int32_t profile, std::u16string_view application) {
    // The status line is one short line: a long name is cut, with an ellipsis.
    constexpr std::size_t kLongestName = 24;
    std::u16string name(application.substr(0, kLongestName));
    // A 30-unit name keeps its first 21 units followed by "...", which makes 24 in all; a name of
    // exactly 24 units is kept whole.
    if (application.size() > kLongestName) {
        std::size_t keep = kLongestName - 3;
        // If the last kept unit is a high surrogate, it is dropped as well, so the pair is never
        // split and the result is 23 units.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep; // never half a character
        name.replace(keep, std::u16string::npos, u"...");
    }
    const std::u16string number = formatDecimal(profile);
    // An empty application name means the mouse went back to the user's own profile, which has its
    // own wording.
    if (isEnglish(language))
        return name.empty() ? u"Profile " + number + u" again" : u"Profile " + number + u" for " + name;
    return name.empty() ? u"恢复配置" + number : u"配置" + number + u"：" + name;
}

std::u16string nextLoginNoteText(Language language) {
    return isEnglish(language) ? u"Native windows followed from your next login" : u"下次登录后将跟随原生窗口";
}

std::u16string windowKeysRecordingText(Language language) {
    return isEnglish(language) ? u"Recording the keys typed in this window only" : u"录制中：仅录制在本窗口中按下的键";
}

std::u16string writeFailedStatusText(Language language) {
    return isEnglish(language) ? u"Configuration failed,click Apply to retry" : u"配置失败，请点击应用重试";
}

std::int32_t dpiFigureOfStep(std::int32_t step) {
    static constexpr std::array<std::int32_t, 5> figures{3200, 1200, 1600, 2000, 2400};
    // Any step outside 0..4 gives 0, which the text layer shows as an empty DPI figure.
    return step >= 0 && step < static_cast<std::int32_t>(figures.size()) ? figures[static_cast<std::size_t>(step)] : 0;
}

} // namespace zeb
