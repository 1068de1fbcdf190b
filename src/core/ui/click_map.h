#pragma once

// The cells of a page that act on a click, as one list: what the keyboard focus walks through, what a
// screen reader is shown and what the focus frame marks. It is built from the same ranges the hit test and
// the click handling use (hit_test.h, cell_ids.h), so a cell is listed here exactly when a click on it does
// something on that page; the tests hold the three together.
//
// The list is in reading order: the cells are gathered in sections (a family of cells read together: the
// profiles, the tabs, one DPI level with its switch, its current mark and its five steps, ...), the
// sections are ordered by their top-left corner (top first, then left) and the cells of a section likewise.
// The four child controls of the advanced page take their place in that order too, so Tab passes through
// them. Cells with an empty rectangle in the skin are left out: they cannot be clicked.
//
// Pure functions of the layout and the page; window thread only, like the layout.

#include "core/macros/macro_view.h"
#include "core/settings/profile_settings.h"
#include "core/skin/skin_layout.h"
#include "core/skin/skin_page.h"
#include "core/ui/cell_ref.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zeb {

// What kind of control a cell is to the keyboard and to a screen reader.
enum class CellRole : std::uint8_t {
    PushButton,  // acts and stays as it was
    RadioButton, // one of a family, the chosen one shows pressed
    CheckBox,    // on or off
    PageTab,
    Slider,      // the fire-time bar: a click sets the time from where it lands
    ChildControl // a real widget of the advanced page; it speaks for itself
};

struct ClickCell {
    CellRef ref;
    CellRole role = CellRole::PushButton;
    LayoutRect rect;        // client pixels
    std::int32_t group = 0; // cells with the same non-zero group are one arrow-key group
};

// The clickable cells of `page`, in reading order.
std::vector<ClickCell> clickMap(const SkinLayout& layout, SkinPage page);

// Position of `ref` in `map`, or none.
std::optional<std::size_t> positionIn(const std::vector<ClickCell>& map, CellRef ref);

} // namespace zeb
