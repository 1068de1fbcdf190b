/*
 * Turns mouse moves, presses, releases and navigation keys on the main window into edits of the
 * settings in AppState and MainWindowState, and into requests to the window layer through
 * MainWindowActions. OnMouseMove hit-tests the three layout tables and stores the hovered indices.
 * OnLButtonDown then acts on those stored indices rather than on the point, passing control to the
 * handler of the page shown, and OnLButtonUp runs the header commands chosen by the main hover.
 * clickCell replays a press and a release with the hovers set to one cell, so keyboard activation
 * follows the same paths. Save and write results are reported to the message sink through tell.
 */
#include "core/ui/main_window_controller.h"

#include "core/device/profile_switch.h"
#include "core/macros/macro_file.h"
#include "core/macros/macro_panel.h"
#include "core/settings/profile_numbers.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"
#include "core/ui/hit_test.h"

#include <algorithm>
#include <array>

namespace zeb {

namespace {

// Upper bound of the fire time; setFireTime clamps every value into 0..kFireTimeMax.
constexpr std::int64_t kFireTimeMax = 300;

bool in(std::int32_t v, std::int32_t first, std::int32_t last) {
    return v >= first && v <= last;
}

// Lowers ASCII letters only; every other character is returned unchanged.
char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Only `text` is lowered, so `prefix` must already be lower case, as the literals passed by
// isWebAddress are.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i])
            return false;
    return true;
}

} // namespace

bool isWebAddress(std::u16string_view address) {
    std::u16string_view rest;
    if (startsWithNoCase(address, u"https://"))
        rest = address.substr(8);
    else if (startsWithNoCase(address, u"http://"))
        rest = address.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#')
        return false;
    // Any character at or below the space (blanks and control characters) or DEL refuses the
    // address; characters above ASCII are allowed.
    return std::none_of(rest.begin(), rest.end(), [](char16_t c) { return c <= u' ' || c == 0x7f; });
}

void MainWindowController::OnMouseMove(Point point) {
    const SkinPage page = state_.currentPage;
    // Off the main page only the header cells 0..kHeaderHitLast of the main table can be hovered,
    // so main-page cells beyond them stay unhovered there.
    window_.hoverMain = HitTest(layout_.mainCells, page == SkinPage::Main ? kMainHitLast : kHeaderHitLast, point);
    window_.hoverLighting = HitTest(layout_.lightingCells, kLightingHitLast, point);
    window_.hoverAdvanced = HitTest(layout_.advancedCells, kAdvancedHitLast, point);

    // The advanced page repaints around its macro controls, so they do not flicker at every hover change.
    const RepaintArea area = page == SkinPage::Advanced ? RepaintArea::RepaintRegion : RepaintArea::WholeWindow;
    // Each new hover is paired with a pointer to its last-seen value, so the loop can update that
    // value in place.
    const std::array<std::pair<std::int32_t, std::int32_t*>, 3> hovers{{
        {window_.hoverMain, &window_.lastHoverMain},
        {window_.hoverLighting, &window_.lastHoverLighting},
        {window_.hoverAdvanced, &window_.lastHoverAdvanced},
    }};
    // Each table whose hover changed requests its own repaint and immediate paint, so a move that
    // changes two tables paints twice.
    for (const auto& [hover, last] : hovers) {
        if (hover == *last)
            continue;
        *last = hover;
        actions_.invalidate(area);
        actions_.updateNow();
    }
}

void MainWindowController::OnLButtonDown(Point point) {
    // The pressed look is shown only when some cell lies under the pointer; a press on bare
    // background leaves it off.
    if (window_.hoverMain != kNoCell || window_.hoverLighting != kNoCell || window_.hoverAdvanced != kNoCell) {
        window_.pressed = true;
        invalidate();
    }
    // Every page handler acts on the hovers from the last OnMouseMove; the point is used only for
    // a window drag or the fire slider.
    switch (state_.currentPage.load()) {
    case SkinPage::Main:
        pressOnMain(point);
        break;
    case SkinPage::Advanced:
        pressOnAdvanced(point);
        break;
    case SkinPage::Color:
        pressOnColor(point);
        break;
    }
}

void MainWindowController::pressOnMain(Point point) {
    // Any press on the main page closes an open function pop-up first.
    if (window_.menuOpen) {
        actions_.closeFunctionPopup();
        window_.menuOpen = false;
    }
    // The branches are tried in order and the first match wins, so a cell belongs to exactly one
    // action.
    ProfileSettings& s = state_.settings;
    const std::int32_t h = window_.hoverMain;
    if (h == main_cells::kAdvancedTab) {
        showPage(SkinPage::Advanced);
    } else if (h == main_cells::kColorTab) {
        showPage(SkinPage::Color);
    } else if (buttonOfFunctionCell(h) != 0) {
        chooseFunction(h);
    } else if (h == main_cells::kWheelCell0 || h == main_cells::kWheelCell1) {
        s.wheelStatus = h - main_cells::kWheelCell0;
    } else if (in(h, main_cells::levelToggleCell(1), main_cells::levelToggleCell(kDpiLevelCount))) {
        // dpiEnabled and dpiValue are indexed by 1-based level, while dpiLevel holds the 0-based
        // one: toggleLevel gets 1 + offset, and the select branch below stores the offset itself.
        toggleLevel(h - main_cells::levelToggleCell(1) + 1);
    } else if (in(h, main_cells::levelSelectCell(1), main_cells::levelSelectCell(kDpiLevelCount))) {
        // A disabled level cannot be made current.
        if (s.dpiEnabled[static_cast<std::size_t>(h - main_cells::levelSelectCell(1) + 1)] != 0)
            s.dpiLevel = h - main_cells::levelSelectCell(1);
    } else if (in(h, main_cells::kFirstDpiValueCell, main_cells::kLastDpiValueCell)) {
        const std::int32_t step = h - main_cells::kFirstDpiValueCell;
        // Cells run level by level. With, say, 8 steps per level, offset 19 gives level 19 / 8 + 1
        // = 3 and value 19 % 8 = 3.
        const int k = step / main_cells::kDpiStepsPerLevel + 1;
        s.dpiValue[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(step % main_cells::kDpiStepsPerLevel);
        s.dpiValueCell[static_cast<std::size_t>(k)] = h;
    } else if (h == kNoCell) {
        // On the main page only the main table's hover decides a drag; the other pages also need
        // their own table's hover to be empty.
        startDrag(point);
    }
}

void MainWindowController::pressOnAdvanced(Point point) {
    ProfileSettings& s = state_.settings;
    const std::int32_t a = window_.hoverAdvanced;
    // The page tabs are header cells of the main table, so they are checked through hoverMain
    // before the advanced table.
    if (window_.hoverMain == main_cells::kMainTab) {
        showPage(SkinPage::Main);
    } else if (window_.hoverMain == main_cells::kColorTab) {
        showPage(SkinPage::Color);
    } else if (in(a, advanced_cells::kFirstMacroCell, advanced_cells::kLastMacroCell)) {
        macroCell(a);
    } else if (in(a, advanced_cells::pointerSpeedCell(0),
                  advanced_cells::pointerSpeedCell(advanced_cells::kSpeedValueCount - 1))) {
        // The cell's offset from the first speed cell is the stored speed, 0..kSpeedValueCount-1.
        s.pointerSpeed = static_cast<std::uint8_t>(a - advanced_cells::pointerSpeedCell(0));
    } else if (in(a, advanced_cells::wheelSpeedCell(0),
                  advanced_cells::wheelSpeedCell(advanced_cells::kSpeedValueCount - 1))) {
        s.wheelSpeed = static_cast<std::uint8_t>(a - advanced_cells::wheelSpeedCell(0));
    } else if (a == advanced_cells::kFireSliderCell) {
        // The point is inside the cell, so the offset is 0..width-1 and the time 0..299.
        const LayoutCell& c = layout_.advancedCells[advanced_cells::kFireSliderCell];
        // The products are taken in 64 bits. With c.x = 100 and width 200, x = 150 gives 50 * 300
        // / 200 = 75.
        setFireTime((std::int64_t{point.x} - c.x) * kFireTimeMax / c.width);
    } else if (a == advanced_cells::kFirePlusCell) {
        // setFireTime clamps, so plus at 300 and minus at 0 leave the value unchanged.
        setFireTime(std::int64_t{s.fireTime} + 1);
    } else if (a == advanced_cells::kFireMinusCell) {
        setFireTime(std::int64_t{s.fireTime} - 1);
    } else if (a == kNoCell && window_.hoverMain == kNoCell) {
        startDrag(point);
    }
}

void MainWindowController::pressOnColor(Point point) {
    const std::int32_t l = window_.hoverLighting;
    if (window_.hoverMain == main_cells::kMainTab) {
        showPage(SkinPage::Main);
    } else if (window_.hoverMain == main_cells::kAdvancedTab) {
        showPage(SkinPage::Advanced);
    } else if (in(l, lighting_cells::kFirstLedModeCell, lighting_cells::kLastLedModeCell)) {
        state_.settings.ledMode = static_cast<std::uint8_t>(l - lighting_cells::kFirstLedModeCell);
    } else if (l == kNoCell && window_.hoverMain == kNoCell) {
        startDrag(point);
    }
}

void MainWindowController::startDrag(Point point) {
    // The window system's move loop takes the button's release, so no release will clear the press.
    window_.pressed = false;
    // The client point is handed on so the window system moves the window from where it was
    // pressed.
    actions_.startWindowDrag(point);
}

// Returning when the page is already shown keeps repeated tab presses from recreating the macro
// controls or restarting the blink and preview.
void MainWindowController::showPage(SkinPage page) {
    const SkinPage from = state_.currentPage;
    if (page == from)
        return;
    state_.currentPage = page;
    // The advanced page creates its macro controls and paints, then fills the macro list and
    // paints again. It returns early, so entering it skips the prompt blink, the LED preview and
    // the whole-window repaint.
    if (page == SkinPage::Advanced) {
        actions_.invalidate(RepaintArea::RepaintRegion);
        actions_.createMacroControls();
        actions_.updateNow();
        macroPanel_.refreshMacroList();
        actions_.updateNow();
        return;
    }
    // Main restarts the prompt blink; a page other than Main and Advanced starts the LED preview
    // instead.
    if (page == SkinPage::Main)
        promptBlink_.startPromptBlink();
    else
        actions_.startLedPreview();
    // The macro controls exist only while the advanced page is shown, so they are destroyed only
    // when leaving it.
    if (from == SkinPage::Advanced)
        actions_.destroyMacroControls();
    invalidate();
}

void MainWindowController::chooseFunction(std::int32_t cell) {
    window_.editedCell = cell;
    const LayoutCell& c = layout_.mainCells[static_cast<std::size_t>(cell)];
    const Point window = actions_.windowScreenOrigin();
    // The pop-up opens under the cell: window origin (200,100) and a cell at (30,40) of height 20
    // give (230,160).
    window_.popupOrigin = {window.x + c.x, window.y + c.y + c.height};
    // Taking the first function from its last button moves it to the next button; the user is asked first.
    if (leftButtonWarningNeeded(state_.settings, buttonOfFunctionCell(cell)) &&
        actions_.askLeftButtonWarning(window_.popupOrigin) == kWarningGiveUp)
        return;
    // Any warning result other than give-up, including a dialog closed another way, goes on to
    // open the pop-up.
    actions_.openFunctionPopup(window_.popupOrigin);
    // menuOpen lets the next press on the main page close the pop-up before acting.
    window_.menuOpen = true;
}

// `level` is 1-based. An enabled level is disabled, and a disabled one is enabled and kept
// non-current.
void MainWindowController::toggleLevel(int level) {
    ProfileSettings& s = state_.settings;
    const auto k = static_cast<std::size_t>(level);
    if (s.dpiEnabled[k] == 0) {
        s.dpiEnabled[k] = 1;
        return;
    }
    s.dpiEnabled[k] = 0;
    // j is the 0-based form that dpiLevel uses.
    const std::int32_t j = level - 1;
    if (j != s.dpiLevel)
        return;
    // The current level was disabled: the next enabled level after it becomes current; when there is none
    // the level stays enabled and current, so one level is always usable.
    std::int32_t next = j;
    // With, say, 4 levels, current j = 2 disabled and only index 0 still enabled, next tries 3 and
    // then 0, and stops at 0.
    for (int step = 0; step < kDpiLevelCount; ++step) {
        next = (next + 1) % kDpiLevelCount;
        if (s.dpiEnabled[static_cast<std::size_t>(next + 1)] != 0) {
            s.dpiLevel = next;
            return;
        }
    }
    // The loop ended back on j, now disabled, so no other level is enabled and this one is
    // restored.
    s.dpiLevel = j;
    s.dpiEnabled[k] = 1;
}

void MainWindowController::setFireTime(std::int64_t value) {
    // Kept within 0..300 even when a hand-edited file brought a value outside it.
    state_.settings.fireTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kFireTimeMax));
    invalidate();
}

void MainWindowController::macroCell(std::int32_t cell) {
    // The panel decides from the cell whether a file dialog is needed; the dialog is run here and
    // its file passed back to the panel.
    switch (macroPanel_.onAdvancedCell(cell)) {
    case MacroDialog::Import:
        if (const auto file = actions_.askFile(
                {FileDialogRequest::Kind::Open, kMacroFileFilter, std::u16string_view(), state_.exeDir, false})) {
            // A cancelled dialog does nothing; an import that fails its check is reported and
            // leaves the macros to the panel's refusal.
            if (const MacroFileCheck check = macroPanel_.importMacros(*file); !check.ok())
                messages_.showMessage(macroImportRefusedText(check, state_.language, *file));
        }
        break;
    case MacroDialog::Export:
        if (const auto file = actions_.askFile(
                {FileDialogRequest::Kind::Save, kMacroFileFilter, kMacroFileDefaultExtension, state_.exeDir, true}))
            macroPanel_.exportMacros(*file);
        break;
    case MacroDialog::None:
        break;
    }
}

// The release acts on the main hover left by the last move, whatever point it gets; any other
// release only clears the pressed look.
void MainWindowController::OnLButtonUp(Point) {
    window_.pressed = false;
    invalidate();
    const std::int32_t h = window_.hoverMain;
    const std::filesystem::path& config = state_.configPath;
    switch (h) {
    case main_cells::kRevertAndHideCell: {
        // Back to what the mouse was last given (Config6) and to the profile it was given from: CurConfig's,
        // or the profile an application's rule put on the mouse (Apply would otherwise save that profile's
        // values under the number of another). The DPI level in memory is the mouse's own only while that
        // profile is shown: it is kept then. After another profile was chosen it is that profile's, and
        // Config6 keeps its own.
        window_.hoverMain = kNoCell;
        // A zero appliedProfile falls back to the current profile number that config_ reads from
        // the config file.
        const std::int32_t applied =
            state_.appliedProfile != 0 ? state_.appliedProfile.load() : config_.ReadCurrentProfile(config);
        if (applied == state_.currentProfile)
            config_.SaveDpiLevel(config, kAppliedProfileSection);
        state_.currentProfile = applied;
        config_.LoadProfile(config, kAppliedProfileSection, false);
        actions_.hideToTray();
        invalidate();
        break;
    }
    case main_cells::kApplySettingsCell:
        tell(actions_.writeAllSettings());
        break;
    case main_cells::kMinimiseCell:
        // A hover cleared here is what clickCell reads to leave it cleared after a keyboard click.
        window_.hoverMain = kNoCell;
        actions_.minimise();
        break;
    case main_cells::kHideCell:
        window_.hoverMain = kNoCell;
        actions_.hideToTray();
        break;
    case main_cells::kImportProfileCell:
        macroPanel_.endRecording(); // the file dialog needs the keyboard
        if (const auto file = actions_.askFile(
                {FileDialogRequest::Kind::Open, kProfileFileFilter, std::u16string_view(), state_.exeDir, false})) {
            // importProfile changes the settings only when the check passes. A refusal is
            // reported, and any chosen file repaints the window.
            if (const ProfileCheck check = importProfile(*file); !check.ok())
                messages_.showMessage(profileImportRefusedText(check, state_.language, *file));
            invalidate();
        }
        break;
    case main_cells::kExportProfileCell:
        macroPanel_.endRecording();
        if (const auto file = actions_.askFile({FileDialogRequest::Kind::Save, kProfileFileFilter,
                                                kProfileFileDefaultExtension, state_.exeDir, true})) {
            // Saves the settings in memory to the chosen file under the exchange section, and
            // reports a failure through tell.
            tell(config_.SaveProfile(*file, kExchangeProfileSection));
            invalidate();
        }
        break;
    case main_cells::kFactoryResetCell:
        macroPanel_.endRecording();
        factoryReset();
        break;
    case main_cells::kChineseCell:
    case main_cells::kEnglishCell:
        // The other language's macros replace these: a recording ends first, in the macro it fills.
        macroPanel_.endRecording();
        // English selects language 1 and Chinese 0.
        actions_.switchLanguage(h == main_cells::kEnglishCell ? 1 : 0);
        break;
    case main_cells::kWebCell:
        // The address read from the config file is opened only when isWebAddress accepts it;
        // otherwise the click does nothing.
        if (const std::u16string address = config_.ReadWebAddress(config); isWebAddress(address))
            actions_.openWebPage(address);
        break;
    default:
        // Profile cells map in order to profile numbers counted up from kFirstProfile.
        if (in(h, main_cells::kFirstProfileCell, main_cells::kLastProfileCell)) {
            // The mouse keeps its settings until the next full settings write.
            selectProfile(state_, config_, h - main_cells::kFirstProfileCell + kFirstProfile);
            invalidate();
        }
        break;
    }
}

FocusOutcome MainWindowController::OnKeyDown(NavKey key, bool recording) {
    if (recording)
        return FocusOutcome::NotMine;
    // The map is built for each key, so it always matches the page shown at that moment.
    const std::vector<ClickCell> map = pageCells();
    const FocusOutcome outcome = moveKeyboardFocus(window_, map, key);
    if (outcome == FocusOutcome::Moved)
        invalidate();
    else if (outcome == FocusOutcome::Activate)
        clickCell(window_.focusCell);
    return outcome;
}

void MainWindowController::clickCell(CellRef ref) {
    const std::vector<ClickCell> map = pageCells();
    const auto at = positionIn(map, ref);
    // A cell not on the page shown, or a child control, is not clicked.
    if (!at || ref.table == CellTable::Control)
        return;
    const LayoutRect& r = map[*at].rect;
    // The sums are taken in 64 bits so the midpoint cannot overflow: left 10 and right 31 give 20.
    const Point centre{static_cast<std::int32_t>((std::int64_t{r.left} + r.right) / 2),
                       static_cast<std::int32_t>((std::int64_t{r.top} + r.bottom) / 2)};
    // The mouse's hover is put back afterwards, except where the click itself cleared it (the cells that
    // hide or minimise the window).
    const MainWindowState before = window_;
    // Only the target table's hover is set and the others are cleared, so the page handlers see
    // exactly one hovered cell.
    window_.hoverMain = ref.table == CellTable::Main ? ref.index : kNoCell;
    window_.hoverAdvanced = ref.table == CellTable::Advanced ? ref.index : kNoCell;
    window_.hoverLighting = ref.table == CellTable::Lighting ? ref.index : kNoCell;
    OnLButtonDown(centre);
    OnLButtonUp(centre);
    // A main hover that the click cleared (hide or minimise) stays cleared; otherwise the mouse's
    // own hover returns.
    window_.hoverMain = window_.hoverMain == kNoCell ? kNoCell : before.hoverMain;
    window_.hoverAdvanced = before.hoverAdvanced;
    window_.hoverLighting = before.hoverLighting;
    // lastHoverMain follows the restored main hover, so the next move compares against what is now
    // stored.
    window_.lastHoverMain = window_.hoverMain;
    window_.lastHoverAdvanced = before.lastHoverAdvanced;
    window_.lastHoverLighting = before.lastHoverLighting;
    invalidate();
}

ProfileCheck MainWindowController::importProfile(const std::filesystem::path& file) {
    return config_.LoadCheckedProfile(file, kExchangeProfileSection);
}

void MainWindowController::factoryReset() {
    WriteOutcome written;
    const SaveResult profiles = config_.FactoryReset(
        {[this] { macroPanel_.restoreDefaultMacros(); }, [&] { written = actions_.writeAllSettings(); }});
    tell(profiles);
    // One message per file: a config.ini that refused the profiles refused the full write's saves too.
    if (!profiles.ok() && written.failedSave.file == profiles.file)
        written.failedSave = {};
    // Reported after the profile save, so a failure to reach the mouse still gets its own message.
    tell(written);
}

void MainWindowController::tell(const SaveResult& save) {
    // A successful save shows nothing.
    if (!save.ok())
        messages_.showMessage(saveFailureMessage(state_.language, save));
}

void MainWindowController::tell(const WriteOutcome& write) {
    // A write can report both a failed save and an unreached mouse, and then shows two messages.
    tell(write.failedSave);
    if (!write.reachedMouse)
        messages_.showMessage(mouseNotReachedMessage(state_.language));
}

} // namespace zeb
