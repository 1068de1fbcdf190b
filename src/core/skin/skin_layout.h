#pragma once

// What the four layout files of a skin say: where every clickable cell of the main window, the warning
// dialog and the macro controls lies, which text is painted in it, and the display names of the button
// functions. Filled by SkinLayoutLoader (layout_loader.h); read on the window thread only.

#include "core/settings/button_function.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zeb {

inline constexpr std::size_t kMainCellCount = 100;
inline constexpr std::size_t kAdvancedCellCount = 46;
inline constexpr std::size_t kLightingCellCount = 13;
inline constexpr std::size_t kWarningCellCount = 3;
inline constexpr ButtonFunctionCode kFunctionNameCount = 54; // codes 1..54

// A rectangle as the window system stores one: right and bottom lie just outside.
struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// One entry of a BUTTONPOS section: a cell of the skin in client pixels of the whole window picture, and
// the label painted centred in it.
struct LayoutCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::u16string text;

    // 64-bit sums: the numbers come from a file and may be near the 32-bit limits.
    LayoutRect rect() const {
        return {x, y, clampToInt32(std::int64_t{x} + width), clampToInt32(std::int64_t{y} + height)};
    }
    // Left and top edges are inside, right and bottom edges outside.
    bool contains(std::int32_t px, std::int32_t py) const {
        return px >= x && py >= y && std::int64_t{px} < std::int64_t{x} + width &&
               std::int64_t{py} < std::int64_t{y} + height;
    }
    friend bool operator==(const LayoutCell&, const LayoutCell&) = default;

private:
    static std::int32_t clampToInt32(std::int64_t v) {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
    }
};

// Display names of the button functions, codes 1..54, from FUN_STRING of the main layout file. Serves
// FunctionNameSource::functionName; macro names come from the macro table instead.
class FunctionNames {
public:
    // Empty outside 1..54.
    std::u16string functionName(ButtonFunctionCode code) const {
        return code >= 1 && code <= kFunctionNameCount ? names_[static_cast<std::size_t>(code)] : std::u16string();
    }
    void set(ButtonFunctionCode code, std::u16string name) {
        if (code >= 1 && code <= kFunctionNameCount)
            names_[static_cast<std::size_t>(code)] = std::move(name);
    }

private:
    std::array<std::u16string, kFunctionNameCount + 1> names_{}; // element 0 unused
};

// Where the four child controls of the advanced page go (EDIT keys 3 and 4, MACRODISPLAY keys 1 and 2).
struct ControlRects {
    LayoutRect repeatCountEdit; // EDIT "3"
    LayoutRect macroNameEdit;   // EDIT "4"
    LayoutRect macroList;       // MACRODISPLAY "1"
    LayoutRect eventList;       // MACRODISPLAY "2"
};

struct SkinLayout {
    std::array<LayoutCell, kMainCellCount> mainCells{};
    std::array<LayoutCell, kAdvancedCellCount> advancedCells{};
    std::array<LayoutCell, kLightingCellCount> lightingCells{};
    std::array<LayoutCell, kWarningCellCount> warningCells{};
    FunctionNames functionNames;
    ControlRects controlRects;
};

} // namespace zeb
