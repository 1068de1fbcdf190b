/*
 * Builds the paints of the function pop-up, its sub-menus and the warning dialog as step lists
 * like the main window's. The row-text helpers collect names from the FunctionNameSource, and
 * composePopup and composeWarning turn geometry, hover state and those texts into copy and text
 * steps. composePopup takes its row count from the texts, so the caller must pass texts built for
 * the same pop-up as the geometry.
 */
#include "core/ui/popup_steps.h"

namespace zeb {

std::u16string_view popupPictureName(PopupKind kind, PopupPicture picture) {
    const bool sub = kind == PopupKind::SubMenu;
    switch (picture) {
    case PopupPicture::Mask:
        return sub ? u"\\advanced menu_mask.jpg" : u"\\menu_mask.jpg";
    case PopupPicture::Normal:
        return sub ? u"\\advanced menu_normal.jpg" : u"\\menu_normal.jpg";
    case PopupPicture::Over:
        return sub ? u"\\advanced menu_over.jpg" : u"\\menu_over.jpg";
    case PopupPicture::Down:
        return sub ? u"\\advanced menu_down.jpg" : u"\\menu_down.jpg";
    }
    // Reached only by a value outside the four enumerators, which gets an empty name.
    return {};
}

std::vector<std::u16string> popupRowTexts(const FunctionNameSource& names) {
    std::vector<std::u16string> texts;
    // Row r shows the name of function code r.
    for (std::int32_t row = 1; row <= kPopupRows; ++row)
        texts.push_back(names.functionName(row));
    return texts;
}

std::vector<std::u16string> subMenuRowTexts(std::int32_t parentRow, std::int32_t rowCount,
                                            const FunctionNameSource& names) {
    std::vector<std::u16string> texts;
    for (std::int32_t row = 1; row <= rowCount; ++row) {
        const auto code = subMenuRowCode(parentRow, row, rowCount);
        // The list stops at the first row that has no code, so it can hold fewer texts than
        // rowCount; composePopup then draws only that many rows.
        if (!code)
            break;
        texts.push_back(displayNameFor(*code, names));
    }
    return texts;
}

std::vector<PaintStep> composePopup(const PopupGeometry& geometry, const PopupRowState& rows,
                                    std::span<const std::u16string> rowTexts, TextFont font) {
    std::vector<PaintStep> steps;
    const auto count = static_cast<std::int32_t>(rowTexts.size());
    // A hovered row outside 1..count, such as 0, gets no highlight. An empty row rectangle is also
    // skipped.
    if (rows.hoverRow >= 1 && rows.hoverRow <= count) {
        const LayoutRect r = popupRowRect(geometry, rows.hoverRow);
        if (!r.isEmpty())
            steps.emplace_back(CopyStep{rows.rowPressed ? PaintPicture::Down : PaintPicture::Over, r, {r.left, r.top}});
    }
    for (std::int32_t row = 1; row <= count; ++row) {
        const std::u16string& text = rowTexts[static_cast<std::size_t>(row - 1)];
        // A row with empty text still counts as a row; it just gets no text step.
        if (!text.empty())
            steps.emplace_back(TextStep{text, row == rows.hoverRow ? kTextRed : kTextWhite, popupRowRect(geometry, row),
                                        TextAlign::Centred, font});
    }
    return steps;
}

std::vector<PaintStep> composeWarning(std::span<const LayoutCell, kWarningCellCount> cells, std::int32_t hoverButton,
                                      TextFont font) {
    std::vector<PaintStep> steps;
    // Only buttons 1 and 2 highlight, using warning cells 0 and 1; for example, hoverButton 2
    // copies cell 1.
    if (hoverButton == 1 || hoverButton == 2) {
        const LayoutCell& c = cells[static_cast<std::size_t>(hoverButton - 1)];
        if (!c.rect().isEmpty())
            steps.emplace_back(CopyStep{PaintPicture::Over, c.rect(), {c.x, c.y}});
    }
    // Every warning cell with text is drawn in red, whether or not it is hovered.
    for (const LayoutCell& c : cells)
        if (!c.text.empty())
            steps.emplace_back(TextStep{c.text, kTextRed, c.rect(), TextAlign::Centred, font});
    return steps;
}

} // namespace zeb
