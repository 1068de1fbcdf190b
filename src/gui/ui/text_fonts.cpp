/*
 * Builds the skin's two text fonts by fitting a face to a target line height and average width.
 * The pixel size shrinks one step at a time until the line fits. A horizontal stretch then comes
 * from the measured width of 'x'.
 */
#include "gui/ui/text_fonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>

namespace zeb::gui {

QFont fontWithWindowsMetrics(const QStringList& families, QFont::StyleHint hint, int lineHeight, int averageWidth) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setWeight(QFont::Normal);
    int pixels = std::max(lineHeight, 1);
    font.setPixelSize(pixels);
    // Stops at 1 px even if the line is still too tall. For example, with a target of 15, a face
    // whose 15 px size measures 17 px tall goes down to 14, then 13, and so on until it fits.
    while (pixels > 1 && QFontMetrics(font).height() > lineHeight)
        font.setPixelSize(--pixels);
    // TEXTMETRIC's average width is "generally the width of the letter x"; QFont's stretch is in percent.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    // Stretch is 100 × target ÷ natural: a 7 px target on an 8 px x gives 88 %. The result is
    // clamped to 1–4000. A zero-width x leaves the default stretch.
    if (natural > 0)
        font.setStretch(std::clamp(qRound(100.0 * averageWidth / natural), 1, 4000));
    return font;
}

QFont englishTextFont() {
    QFont font = fontWithWindowsMetrics({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                                         QStringLiteral("Liberation Mono"), QStringLiteral("Noto Mono"),
                                         QStringLiteral("monospace")},
                                        QFont::Monospace, kEnglishFontHeight, kEnglishFontWidth);
    font.setFixedPitch(true);
    return font;
}

QFont chineseTextFont() {
    return fontWithWindowsMetrics({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")},
                                  QFont::SansSerif, kChineseFontHeight, kChineseFontWidth);
}

} // namespace zeb::gui
