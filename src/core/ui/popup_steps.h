#pragma once

// Drawing steps of the function pop-up, its sub-menus and the warning dialog, in the same form as the
// main window's (paint_steps.h): the window layer copies them onto the window's normal picture. Window
// thread only.

#include "core/settings/button_function.h"
#include "core/skin/skin_layout.h"
#include "core/ui/function_choice.h"
#include "core/ui/paint_steps.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

enum class PopupKind { Functions, SubMenu };

// The pop-up's pictures with their leading backslash; Mask gives the size only. The sub-menu's names have
// a blank after "advanced".
enum class PopupPicture { Mask, Normal, Over, Down };
std::u16string_view popupPictureName(PopupKind kind, PopupPicture picture);

// Texts of rows 1..10 of the function pop-up: the names of codes 1..10.
std::vector<std::u16string> popupRowTexts(const FunctionNameSource& names);
// Texts of rows 1..rowCount of the sub-menu of pop-up row `parentRow`: the name of each row's code, a
// macro's name on the macro sub-menu.
std::vector<std::u16string> subMenuRowTexts(std::int32_t parentRow, std::int32_t rowCount,
                                            const FunctionNameSource& names);

// The hovered row from the over picture (the down picture while pressed), then every row's text centred
// in its row, red on the hovered row and white elsewhere. Picture Over and Down mean the pop-up's own.
std::vector<PaintStep> composePopup(const PopupGeometry& geometry, const PopupRowState& rows,
                                    std::span<const std::u16string> rowTexts, TextFont font);

// The warning dialog: the hovered button (1 or 2) from its over picture, then the texts of warning cells
// 0, 1 and 2 in red, centred.
std::vector<PaintStep> composeWarning(std::span<const LayoutCell, kWarningCellCount> cells, std::int32_t hoverButton,
                                      TextFont font);

} // namespace zeb
