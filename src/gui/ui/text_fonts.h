#pragma once

// The two text fonts of the skin, sized as the Windows font mapper sizes the fonts the skins were drawn
// for: a height that is the whole line (ascent + descent), and a width that is the average character
// width, which the mapper reaches by stretching the face horizontally. Without the width a Linux face
// runs about 30 % wider than the cells its texts are laid out in.
//
// English: 15 px high, 7 px wide, fixed pitch; Consolas where installed, else a monospace face. Chinese:
// 12 px high, 6 px wide (a CJK glyph twice that); 宋体 where installed, else WenQuanYi.

#include <QFont>
#include <QStringList>

namespace zeb::gui {

inline constexpr int kEnglishFontHeight = 15;
inline constexpr int kEnglishFontWidth = 7;
inline constexpr int kChineseFontHeight = 12;
inline constexpr int kChineseFontWidth = 6;

QFont englishTextFont();
QFont chineseTextFont();

// The first installed face of `families` (then `hint`'s), at the largest pixel size whose line height is
// at most `lineHeight`, stretched so that the letter x, the average character's width, is `averageWidth`
// pixels wide.
QFont fontWithWindowsMetrics(const QStringList& families, QFont::StyleHint hint, int lineHeight, int averageWidth);

} // namespace zeb::gui
