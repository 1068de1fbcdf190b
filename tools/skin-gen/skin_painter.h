#pragma once

// Draws the pictures of the sample skin from the cell table.

#include "skin_cells.h"

#include <QColor>
#include <QImage>

namespace zeb::skingen {

enum class State { Normal, Over, Down };

// A whole-window picture of a page of the main window: chrome, header and the page's cells, all in
// `state`. `light` is the colour of the lighting preview (Color page only; invalid = light off).
QImage drawMainWindowPage(Sheet page, State state, QColor light = QColor());

QImage drawMainMask();
QImage drawDpiKnob(QSize cellSize);

// The function pop-up (10 rows) and the sub-menu (12 rows); rows of kPopupRowHeight pixels plus the one
// line below the last row.
inline constexpr int kPopupWidth = 200;
inline constexpr int kPopupRowHeight = 28;
QImage drawPopup(int rows, bool chevronsOnGroups, State state);
QImage drawPopupMask(int rows);

QImage drawWarning(State state);
QImage drawWarningMask();
inline constexpr int kWarningWidth = 400;
inline constexpr int kWarningHeight = 170;

// Light colours of the lighting preview.
inline const QColor kLightPink(255, 79, 163);
inline const QColor kLightRed(255, 38, 38);
inline const QColor kLightPurple(160, 80, 255);
inline const QColor kLightBlue(40, 130, 255);

} // namespace zeb::skingen
