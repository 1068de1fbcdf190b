/*
 * Builds the ordered list of clickable cells for one page. clickMap feeds a Builder first the
 * header cells and then the cells of the page shown, and each add looks up the cell's rectangle,
 * drops cells the skin leaves empty and tags the cell with a section and an arrow group. ordered()
 * then places whole sections by their top-left corners and sorts the cells inside each section,
 * both stably, so ties keep the order of adding. positionIn finds a cell's place in a finished
 * list.
 */
#include "core/ui/click_map.h"

#include "core/settings/profile_numbers.h"
#include "core/ui/cell_ids.h"

#include <algorithm>
#include <span>

namespace zeb {

namespace {

// Sections and arrow groups. A section is read as one piece; a group is walked with the arrow keys.
enum Group : std::int32_t {
    // These values serve both as section ids and as group ids. They are 0 or above, while lone
    // sections count down from -1, so the two never collide.
    kNoGroup = 0,
    kProfiles,
    kTabs,
    kLanguages,
    kFunctions,
    kWheelModes,
    kPointerSpeeds,
    kWheelSpeeds,
    kFireTime,
    kLedModes,
    // Later enumerators are left out because the DPI levels take the ids from here upward, one per
    // level.
    kFirstDpiLevel, // level k's steps: kFirstDpiLevel + k - 1
};

struct Entry {
    ClickCell cell;
    std::int32_t section = 0; // 0: a section of its own
};

class Builder {
public:
    // Keeps a reference to the layout, which must outlive the Builder.
    explicit Builder(const SkinLayout& layout) : layout_(layout) {}

    void add(CellTable table, std::int32_t index, CellRole role, std::int32_t section = 0,
             std::int32_t group = kNoGroup) {
        const LayoutRect rect = rectOf(table, index);
        // A cell that is missing from the skin, or has a zero-size rectangle, gets no entry, so it
        // cannot be focused or listed.
        if (rect.isEmpty())
            return;
        // A cell without a section of its own kind reads alone: it gets a section number nobody else has.
        const std::int32_t s = section != 0 ? section : --loneSection_;
        // The group goes into the ClickCell for arrow-key walking, while the section stays in the
        // Entry and only affects ordering.
        entries_.push_back({{{table, index}, role, rect, group}, s});
    }

    std::vector<ClickCell> ordered() const {
        // A section's place is its top-left corner (top first, then left); the cells of a section are read
        // top to bottom, left to right. Stable, so what shares a place keeps the order it was added in.
        struct Section {
            std::int32_t id = 0;
            std::int32_t top = INT32_MAX;
            std::int32_t left = INT32_MAX;
        };
        std::vector<Section> sections;
        // Section records are made in the order their first cell was added. That order survives
        // ties in the stable sort below.
        for (const Entry& e : entries_) {
            auto s =
                std::find_if(sections.begin(), sections.end(), [&](const Section& x) { return x.id == e.section; });
            if (s == sections.end())
                s = sections.insert(sections.end(), Section{e.section});
            // A section's corner is the smallest top and the smallest left over its cells, which
            // may come from different cells.
            s->top = std::min(s->top, e.cell.rect.top);
            s->left = std::min(s->left, e.cell.rect.left);
        }
        std::stable_sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) {
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
        std::vector<ClickCell> out;
        for (const Section& s : sections) {
            const std::size_t first = out.size();
            // Scans every entry once per section and appends that section's cells to the end of
            // out.
            for (const Entry& e : entries_)
                if (e.section == s.id)
                    out.push_back(e.cell);
            // Sorts only the slice just appended, so sections already placed keep their places. A
            // cell at top 10, left 50 comes before one at top 12, left 0.
            std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [](const ClickCell& a, const ClickCell& b) {
                                 return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
                             });
        }
        return out;
    }

private:
    // A MacroControl index outside the four controls, or None, gives an empty rectangle, which add
    // then skips.
    LayoutRect rectOf(CellTable table, std::int32_t index) const {
        auto at = [&](std::span<const LayoutCell> cells) {
            return index >= 0 && index < static_cast<std::int32_t>(cells.size())
                       ? cells[static_cast<std::size_t>(index)].rect()
                       : LayoutRect{};
        };
        switch (table) {
        case CellTable::Main:
            return at(layout_.mainCells);
        case CellTable::Advanced:
            return at(layout_.advancedCells);
        case CellTable::Lighting:
            return at(layout_.lightingCells);
        case CellTable::Control:
            switch (static_cast<MacroControl>(index)) {
            case MacroControl::MacroList:
                return layout_.controlRects.macroList;
            case MacroControl::EventList:
                return layout_.controlRects.eventList;
            case MacroControl::RepeatBox:
                return layout_.controlRects.repeatCountEdit;
            case MacroControl::NameBox:
                return layout_.controlRects.macroNameEdit;
            case MacroControl::None:
                break;
            }
        }
        return {};
    }

    const SkinLayout& layout_;
    std::vector<Entry> entries_;
    std::int32_t loneSection_ = 0;
};

// Each push button reads alone in a lone section, while the profiles, tabs and language cells each
// form one section that is also their arrow group.
void addHeader(Builder& b) {
    using namespace main_cells;
    constexpr auto M = CellTable::Main;
    for (const std::int32_t cell : {kRevertAndHideCell, kApplySettingsCell, kMinimiseCell, kHideCell,
                                    kImportProfileCell, kExportProfileCell, kFactoryResetCell, kWebCell})
        b.add(M, cell, CellRole::PushButton);
    for (std::int32_t n = kFirstProfile; n <= kLastProfile; ++n)
        b.add(M, profileCell(n), CellRole::RadioButton, kProfiles, kProfiles);
    for (const SkinPage page : {SkinPage::Main, SkinPage::Advanced, SkinPage::Color})
        b.add(M, tabCell(page), CellRole::PageTab, kTabs, kTabs);
    b.add(M, kChineseCell, CellRole::RadioButton, kLanguages, kLanguages);
    b.add(M, kEnglishCell, CellRole::RadioButton, kLanguages, kLanguages);
}

// Within a DPI level, the toggle and the current-mark cells share the level's section but have no
// group, so the arrow keys walk only the level's steps.
void addMainPage(Builder& b) {
    using namespace main_cells;
    constexpr auto M = CellTable::Main;
    for (int button = 1; button <= 7; ++button)
        b.add(M, functionCell(button), CellRole::PushButton, kFunctions, kFunctions);
    b.add(M, kWheelCell0, CellRole::RadioButton, kWheelModes, kWheelModes);
    b.add(M, kWheelCell1, CellRole::RadioButton, kWheelModes, kWheelModes);
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        const std::int32_t level = kFirstDpiLevel + k - 1;
        b.add(M, levelToggleCell(k), CellRole::CheckBox, level);
        b.add(M, levelSelectCell(k), CellRole::RadioButton, level);
        for (std::int32_t v = 0; v < kDpiStepsPerLevel; ++v)
            b.add(M, dpiValueCell(k, v), CellRole::RadioButton, level, level);
    }
}

void addAdvancedPage(Builder& b) {
    using namespace advanced_cells;
    constexpr auto A = CellTable::Advanced;
    for (std::int32_t cell = kFirstMacroCell; cell <= kLastMacroCell; ++cell)
        b.add(A, cell, cell == kRepeatCell || cell == kHoldToRepeatCell ? CellRole::CheckBox : CellRole::PushButton);
    for (std::int32_t v = 0; v < kSpeedValueCount; ++v) {
        // The pointer and wheel speeds are added in turns, but they fall into two sections, so
        // each row reads as a whole.
        b.add(A, pointerSpeedCell(v), CellRole::RadioButton, kPointerSpeeds, kPointerSpeeds);
        b.add(A, wheelSpeedCell(v), CellRole::RadioButton, kWheelSpeeds, kWheelSpeeds);
    }
    // The minus button, the slider and the plus button share one section and one group, so the
    // arrow keys move between the three.
    b.add(A, kFireMinusCell, CellRole::PushButton, kFireTime, kFireTime);
    b.add(A, kFireSliderCell, CellRole::Slider, kFireTime, kFireTime);
    b.add(A, kFirePlusCell, CellRole::PushButton, kFireTime, kFireTime);
    // Each child control reads alone and keeps the ChildControl role, so the widget speaks for
    // itself.
    for (const MacroControl control :
         {MacroControl::MacroList, MacroControl::EventList, MacroControl::RepeatBox, MacroControl::NameBox})
        b.add(CellTable::Control, static_cast<std::int32_t>(control), CellRole::ChildControl);
}

void addColorPage(Builder& b) {
    // The upper bound is inclusive: modes 0 through kLastLedModeCell are all added.
    for (std::int32_t mode = 0; mode <= lighting_cells::kLastLedModeCell; ++mode)
        b.add(CellTable::Lighting, lighting_cells::ledModeCell(mode), CellRole::RadioButton, kLedModes, kLedModes);
}

} // namespace

std::vector<ClickCell> clickMap(const SkinLayout& layout, SkinPage page) {
    Builder b(layout);
    // The header is added before any page cell, so where a header section and a page section share
    // a corner, the header is read first.
    addHeader(b);
    switch (page) {
    case SkinPage::Main:
        addMainPage(b);
        break;
    case SkinPage::Advanced:
        addAdvancedPage(b);
        break;
    case SkinPage::Color:
        addColorPage(b);
        break;
    }
    return b.ordered();
}

// A linear search that returns the first match. It gives none for a cell that has no rectangle or
// that belongs to another page.
std::optional<std::size_t> positionIn(const std::vector<ClickCell>& map, CellRef ref) {
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i].ref == ref)
            return i;
    return std::nullopt;
}

} // namespace zeb
