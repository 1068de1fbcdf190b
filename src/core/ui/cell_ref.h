#pragma once

// A clickable thing of the main window named by its table and its index there: a cell of one of the three
// layout tables (cell_ids.h), or one of the advanced page's four child controls.

#include <cstdint>

namespace zeb {

// Control stands for the advanced page's child controls: the index is a MacroControl (macro_view.h).
enum class CellTable : std::uint8_t { Main, Advanced, Lighting, Control };

struct CellRef {
    CellTable table = CellTable::Main;
    std::int32_t index = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

} // namespace zeb
