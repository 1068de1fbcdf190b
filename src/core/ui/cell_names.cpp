/*
 * Builds what a screen reader is told about one clickable cell: its name in the driver's language
 * and its checked, selected and enabled states. describeCell picks a Namer method by the cell's
 * table, and each method finds the cell's family from its index range. The name comes from the
 * skin's caption where the skin paints one, and otherwise from the driver's own words. The states
 * are read from the same AppState, ProfileSettings and panel look the paint uses. A Namer only
 * borrows its CellContext, so it lives for a single call.
 */
#include "core/ui/cell_names.h"

#include "core/settings/profile_numbers.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"

#include <algorithm>

namespace zeb {

namespace {

// std::to_string only yields ASCII digits and a minus sign, so copying its chars one by one into
// char16_t keeps every character unchanged.
std::u16string number(std::int64_t n) {
    std::u16string s;
    const std::string digits = std::to_string(n);
    s.assign(digits.begin(), digits.end());
    return s;
}

// Holds a reference to the CellContext and never a copy, so it must not outlive the context it was
// built from. It picks the language once, in its constructor.
class Namer {
public:
    explicit Namer(const CellContext& c) : c_(c), english_(isEnglish(c.app.language)) {}

    // Returns the first text when english_ is set and the second otherwise; every literal name
    // below passes through here as a pair.
    const char16_t* say(const char16_t* en, const char16_t* cn) const { return english_ ? en : cn; }

    // The skin's caption of a cell, or `fallback` where the skin paints none.
    std::u16string caption(CellTable table, std::int32_t index, std::u16string fallback) const {
        // cellOf checks the bounds itself, so an index past the skin's table, or the Control
        // table, reaches the fallback rather than reading out of range.
        const LayoutCell* cell = cellOf(table, index);
        return cell && !cell->text.empty() ? cell->text : fallback;
    }

    // Tests the index ranges in order, and the first match decides the name. Any index that
    // matches none is passed to headerCommand.
    CellDescription main(const ClickCell& cell) const {
        using namespace main_cells;
        const std::int32_t i = cell.ref.index;
        const ProfileSettings& s = c_.app.settings;
        CellDescription d;
        d.states.checkable = cell.role == CellRole::RadioButton || cell.role == CellRole::CheckBox;
        if (i >= kFirstProfileCell && i <= kLastProfileCell) {
            // Maps the cell's place in the profile range onto profile numbers. For example, cell
            // kFirstProfileCell + 2 is profile kFirstProfile + 2, and it shows checked when that
            // profile is the current one.
            const std::int32_t profile = i - kFirstProfileCell + kFirstProfile;
            d.name = say(u"Profile ", u"配置 ") + number(profile);
            d.states.checked = c_.app.currentProfile == profile;
        } else if (i >= kMainTab && i <= kColorTab) {
            // The tab cells follow SkinPage's order, so the offset from kMainTab is both the page
            // and the index into kEn and kCn.
            const auto page = static_cast<SkinPage>(i - kMainTab);
            static constexpr const char16_t* kEn[] = {u"Main", u"Advanced", u"Lighting"};
            static constexpr const char16_t* kCn[] = {u"主页面", u"高级设置", u"灯光设置"};
            d.name = caption(CellTable::Main, i, say(kEn[i - kMainTab], kCn[i - kMainTab]));
            d.states.selected = c_.app.currentPage == page;
        } else if (const int button = buttonOfFunctionCell(i); button != 0) {
            // The button number (1..7) indexes buttonFunction directly, and the function's shown
            // name comes from the same name source the main page paints with.
            d.name = say(u"Button ", u"按键 ") + number(button) + say(u": ", u"：") +
                     displayNameFor(s.buttonFunction[static_cast<std::size_t>(button)], c_.names);
        } else if (i == kWheelCell0 || i == kWheelCell1) {
            const std::int32_t mode = i - kWheelCell0;
            d.name =
                say(u"Wheel: ", u"滚轮：") + caption(CellTable::Main, i, say(u"mode ", u"模式 ") + number(mode + 1));
            // Status 0 checks only the mode-1 cell (offset 0), and any non-zero status checks only
            // the mode-2 cell.
            d.states.checked = (s.wheelStatus == 0) == (mode == 0);
        } else if (i >= levelToggleCell(1) && i <= levelToggleCell(kDpiLevelCount)) {
            // The toggle cells run from level 1 upward, so k is 1-based and indexes dpiEnabled
            // directly.
            const int k = i - levelToggleCell(1) + 1;
            d.name = say(u"Use DPI level ", u"启用 DPI 档位 ") + number(k);
            d.states.checked = s.dpiEnabled[static_cast<std::size_t>(k)] == 1;
        } else if (i >= levelSelectCell(1) && i <= levelSelectCell(kDpiLevelCount)) {
            const int k = i - levelSelectCell(1) + 1;
            d.name = say(u"DPI level ", u"DPI 档位 ") + number(k) + say(u": ", u"：") +
                     number(dpiFigureOfStep(s.dpiValue[static_cast<std::size_t>(k)]));
            // A level outside 0..3 from a hand-edited file is shown, and given to the mouse, as the first.
            const std::int32_t level = s.dpiLevel >= 0 && s.dpiLevel < kDpiLevelCount ? s.dpiLevel.load() : 0;
            // dpiLevel counts from 0 while k counts from 1, so level 0 marks the cell of k = 1.
            d.states.checked = level == k - 1;
            // Only the current mark is disabled here; the toggle and the step cells of a disabled
            // level stay enabled.
            d.states.enabled = s.dpiEnabled[static_cast<std::size_t>(k)] != 0;
        } else if (i >= kFirstDpiValueCell && i <= kLastDpiValueCell) {
            // The step cells lie level after level. With five steps per level, offset 7 gives
            // level 2 and step 2 (the third step), and the name shows that step's DPI figure.
            const int k = (i - kFirstDpiValueCell) / kDpiStepsPerLevel + 1;
            const std::int32_t step = (i - kFirstDpiValueCell) % kDpiStepsPerLevel;
            d.name = say(u"Level ", u"档位 ") + number(k) + say(u", ", u"，") + number(dpiFigureOfStep(step)) + u" DPI";
            // Compares the stored cell index, not the stored step, so the checked step is the one
            // the paint draws the knob on.
            d.states.checked = s.dpiValueCell[static_cast<std::size_t>(k)] == i; // where the knob is drawn
        } else {
            // The language cells are checked by the stored language, where 1 means English and any
            // other value checks the Chinese cell.
            d.name = headerCommand(i);
            if (i == kChineseCell || i == kEnglishCell)
                d.states.checked = c_.app.language == (i == kEnglishCell ? 1 : 0);
        }
        return d;
    }

    // Minimise, Hide, the two language cells and Web always use the driver's words and ignore any
    // skin caption. A header cell with no case here gets the skin caption or, without one, an
    // empty name.
    std::u16string headerCommand(std::int32_t i) const {
        using namespace main_cells;
        switch (i) {
        case kRevertAndHideCell:
            return caption(CellTable::Main, i, say(u"Cancel", u"取消"));
        case kApplySettingsCell:
            return caption(CellTable::Main, i, say(u"Apply", u"应用"));
        case kMinimiseCell:
            return say(u"Minimize", u"最小化");
        case kHideCell:
            return say(u"Hide to the notification area", u"隐藏到通知区域");
        case kImportProfileCell:
            return caption(CellTable::Main, i, say(u"Import", u"导入"));
        case kExportProfileCell:
            return caption(CellTable::Main, i, say(u"Export", u"导出"));
        case kFactoryResetCell:
            return caption(CellTable::Main, i, say(u"Reset", u"重置"));
        case kChineseCell:
            return say(u"Chinese", u"中文");
        case kEnglishCell:
            return say(u"English", u"英文");
        case kWebCell:
            return say(u"Web page", u"官方网站");
        default:
            return caption(CellTable::Main, i, {});
        }
    }

    // Every branch leaves value empty except the slider's. A cell outside all ranges gets an empty
    // name and default states.
    CellDescription advanced(const ClickCell& cell) const {
        using namespace advanced_cells;
        const std::int32_t i = cell.ref.index;
        const ProfileSettings& s = c_.app.settings;
        CellDescription d;
        d.states.checkable = cell.role == CellRole::RadioButton || cell.role == CellRole::CheckBox;
        if (i >= kFirstMacroCell && i <= kLastMacroCell) {
            static constexpr const char16_t* kEn[] = {u"Import macros", u"Export macros", u"New macro",
                                                      u"Delete macro",  u"Record",        u"Set repeat count",
                                                      u"Loop",          u"Hold"};
            static constexpr const char16_t* kCn[] = {u"导入宏", u"导出宏",   u"新建宏", u"删除宏",
                                                      u"录制",   u"设置次数", u"循环",   u"按住重复"};
            // Indexes the word tables by the cell number itself, so the tables follow the order of
            // the macro cells.
            const auto n = static_cast<std::size_t>(i);
            // The macro file commands say "macros": the header has an Import and an Export of its own.
            if (i == kImportCell || i == kExportCell)
                d.name = say(kEn[n], kCn[n]);
            else if (i == kRecordCell && !c_.panel.recordCaption.empty())
                d.name = c_.panel.recordCaption;
            else
                d.name = caption(CellTable::Advanced, i, say(kEn[n], kCn[n]));
            // Only the repeat and hold cells can show checked; every other macro command is
            // unchecked.
            d.states.checked =
                i == kRepeatCell ? c_.panel.repeatPressed : i == kHoldToRepeatCell && c_.panel.holdPressed;
        } else if (i >= pointerSpeedCell(0) && i < pointerSpeedCell(kSpeedValueCount)) {
            d.name = say(u"Pointer speed ", u"指针速度 ") + number(i - pointerSpeedCell(0) + 1);
            // Above 9 the desktop gets the speed of 9, and that cell shows pressed.
            d.states.checked = std::min<std::int32_t>(s.pointerSpeed, kSpeedValueCount - 1) == i - pointerSpeedCell(0);
        } else if (i >= wheelSpeedCell(0) && i < wheelSpeedCell(kSpeedValueCount)) {
            d.name = say(u"Scroll lines ", u"滚轮行数 ") + number(i - wheelSpeedCell(0) + 1);
            d.states.checked = s.wheelSpeed == i - wheelSpeedCell(0);
        } else if (i == kFireSliderCell) {
            d.name = say(u"Fire interval: ", u"连发间隔：") + number(s.fireTime) + u" ms";
            // Only the slider sets value, which is the raw fire time in ms, the same figure its
            // name shows.
            d.value = s.fireTime;
        } else if (i == kFirePlusCell) {
            d.name = say(u"Fire interval plus 1 ms", u"连发间隔加 1 毫秒");
        } else if (i == kFireMinusCell) {
            d.name = say(u"Fire interval minus 1 ms", u"连发间隔减 1 毫秒");
        }
        return d;
    }

    // Every lighting cell is a mode radio button. Its offset from kFirstLedModeCell is compared
    // with ledMode, and the number shown is that offset plus one.
    CellDescription lighting(const ClickCell& cell) const {
        const std::int32_t mode = cell.ref.index - lighting_cells::kFirstLedModeCell;
        CellDescription d;
        d.name = say(u"Lighting: ", u"灯光：") +
                 caption(CellTable::Lighting, cell.ref.index, say(u"mode ", u"模式 ") + number(mode + 1));
        d.states.checkable = true;
        d.states.checked = c_.app.settings.ledMode == mode;
        return d;
    }

private:
    // The Control table has no layout cells, so it falls to nullptr like an index out of range.
    const LayoutCell* cellOf(CellTable table, std::int32_t index) const {
        auto at = [&](auto& cells) -> const LayoutCell* {
            return index >= 0 && static_cast<std::size_t>(index) < cells.size()
                       ? &cells[static_cast<std::size_t>(index)]
                       : nullptr;
        };
        switch (table) {
        case CellTable::Main:
            return at(c_.layout.mainCells);
        case CellTable::Advanced:
            return at(c_.layout.advancedCells);
        case CellTable::Lighting:
            return at(c_.layout.lightingCells);
        case CellTable::Control:
            break;
        }
        return nullptr;
    }

    const CellContext& c_;
    bool english_;
};

} // namespace

// Child controls get only a name, so their states keep their defaults: not checkable, and enabled.
// A table value outside the enum returns an empty description.
CellDescription describeCell(const ClickCell& cell, const CellContext& context) {
    const Namer namer(context);
    switch (cell.ref.table) {
    case CellTable::Main:
        return namer.main(cell);
    case CellTable::Advanced:
        return namer.advanced(cell);
    case CellTable::Lighting:
        return namer.lighting(cell);
    case CellTable::Control:
        // The cell index of the Control table holds a MacroControl value, as click_map adds it.
        return {childControlName(static_cast<MacroControl>(cell.ref.index), context.app.language), {}, {}};
    }
    return {};
}

std::u16string childControlName(MacroControl control, Language language) {
    const bool en = isEnglish(language);
    switch (control) {
    case MacroControl::MacroList:
        return en ? u"Macros" : u"宏列表";
    case MacroControl::EventList:
        return en ? u"Macro events" : u"宏事件";
    case MacroControl::RepeatBox:
        return en ? u"Repeat count" : u"重复次数";
    case MacroControl::NameBox:
        return en ? u"Macro name" : u"宏名称";
    case MacroControl::None:
        break;
    }
    // MacroControl::None, and any value outside the enum, gives an empty name.
    return {};
}

} // namespace zeb
