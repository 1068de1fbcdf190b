// The skin's text fonts measure as the fonts the skins are drawn for: the line height and the average
// character width of each language, whatever face this machine has. The user-visible consequence: every
// text of the sample skin fits the cell it is laid out in.

#include "gui/ui/text_fonts.h"
#include "support/sample_skin.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

struct FontCase {
    const char* name;
    QFont (*make)();
    int height;
    int width;
};

class TextFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(TextFonts, AverageWidthAndLineHeightAreTheSkinsOwn) {
    const QFont font = GetParam().make();
    const QFontMetricsF metrics(font);
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char('x')), GetParam().width, 0.5);
    EXPECT_NEAR(metrics.horizontalAdvance(lower) / lower.size(), GetParam().width, 1.0);
    // The largest size whose line fits the height.
    const int line = QFontMetrics(font).height();
    EXPECT_LE(line, GetParam().height);
    EXPECT_GE(line, GetParam().height - 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFonts,
                         ::testing::Values(FontCase{"English", &englishTextFont, 15, 7},
                                           FontCase{"Chinese", &chineseTextFont, 12, 6}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return info.param.name; });

TEST(TextFonts, EnglishIsFixedPitchAndChineseHasTheGlyphsAtTwiceTheWidth) {
    const QFont english = englishTextFont();
    EXPECT_TRUE(QFontInfo(english).fixedPitch()) << QFontInfo(english).family().toStdString();
    EXPECT_DOUBLE_EQ(QFontMetricsF(english).horizontalAdvance(QStringLiteral("W")),
                     QFontMetricsF(english).horizontalAdvance(QStringLiteral("i")));

    const QFont chinese = chineseTextFont();
    const QString family = QFontInfo(chinese).family();
    EXPECT_TRUE(family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") ||
                family.startsWith(QStringLiteral("WenQuanYi")))
        << family.toStdString();
    const QFontMetricsF metrics(chinese);
    ASSERT_TRUE(metrics.inFont(QChar(u'项')));
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("项前插入")), 4 * 2 * kChineseFontWidth, 4.0);
}

// Each cell text of the English sample skin, in the English font, is no wider than its cell: the warning's
// "Left Click moves to the next button. Go on?" in its 360 pixels among them.
TEST(TextFonts, EveryEnglishTextOfTheSampleSkinFitsItsCell) {
    test::SampleSkin skin(1);
    const QFontMetrics metrics(englishTextFont());
    int texts = 0;
    auto check = [&](const auto& cells, const char* table) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const LayoutCell& cell = cells[i];
            if (cell.text.empty() || cell.width <= 0)
                continue;
            ++texts;
            const QString text = QString::fromStdU16String(cell.text);
            EXPECT_LE(metrics.horizontalAdvance(text), cell.width)
                << table << " cell " << i << ": " << text.toStdString();
        }
    };
    check(skin.layout.mainCells, "main");
    check(skin.layout.advancedCells, "advanced");
    check(skin.layout.lightingCells, "lighting");
    check(skin.layout.warningCells, "warning");
    EXPECT_GT(texts, 20);
}

} // namespace
} // namespace zeb::gui
