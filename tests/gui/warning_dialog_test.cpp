// The warning dialog on the sample skin: hover highlights only the two buttons, releasing on them gives
// 1 or 2, the keyboard answers as a dialog does, and a new dialog starts without a highlight.

#include "core/skin/layout_loader.h"
#include "gui/ui/about_dialog.h"
#include "gui/ui/paint_renderer.h"
#include "gui/ui/warning_dialog.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

#include <QLabel>
#include <QTest>

#include "support/sample_skin.h"

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

// Integer halves round down: a cell at x 10 with width 21 gives x 20, still inside the cell for
// any width of at least one, so the point hits the cell whatever its size.
QPoint centreOf(const LayoutCell& c) {
    return QPoint(c.x + c.width / 2, c.y + c.height / 2);
}

// The sample skin built with 1 is the English one; it supplies the `images`, `layout` and `state`
// that each dialog is built from.
class WarningDlgTest : public ::testing::Test, protected test::SampleSkin {
protected:
    WarningDlgTest() : SampleSkin(1) {}
    // Each call builds a new dialog at (40, 60) with both text fonts and shows it, so the mouse
    // moves, clicks, key presses and grabs below reach a visible window; the returned pointer owns
    // it.
    std::unique_ptr<WarningDlg> open() {
        auto dialog = std::make_unique<WarningDlg>(images, layout, state.language, QPoint(40, 60), englishTextFont(),
                                                   chineseTextFont());
        dialog->show();
        return dialog;
    }
};

TEST_F(WarningDlgTest, OpensAtTheCornerWithTheMaskSizeAndNoHighlight) {
    auto dialog = open();
    EXPECT_EQ(dialog->pos(), QPoint(40, 60));
    EXPECT_EQ(dialog->size(), images.LoadSkinImage(u"\\warning_mask.jpg").size());
    // 255 is the value for no highlighted button.
    EXPECT_EQ(dialog->hoverButton(), 255);
}

TEST_F(WarningDlgTest, OnlyTheButtonsLightUpAndTheOverPictureShowsThere) {
    auto dialog = open();
    const LayoutCell& first = layout.warningCells[0];
    QTest::mouseMove(dialog.get(), centreOf(first));
    // The first warning cell reads as button 1, so the hover number is the cell index plus one.
    EXPECT_EQ(dialog->hoverButton(), 1);
    const QImage shown = dialog->grab().toImage();
    const QImage over = images.LoadSkinImage(u"\\warning_over.jpg").image();
    const QPoint corner(first.x + 2, first.y + 2); // inside the cell, away from its text
    EXPECT_EQ(shown.pixel(corner), over.pixel(corner));

    // Cell 2 is the message area: moving there clears the highlight to 255 and the normal picture
    // shows again at the same point.
    QTest::mouseMove(dialog.get(), centreOf(layout.warningCells[2]));
    EXPECT_EQ(dialog->hoverButton(), 255);
    const QImage plain = dialog->grab().toImage();
    const QImage normal = images.LoadSkinImage(u"\\warning_normal.jpg").image();
    EXPECT_EQ(plain.pixel(corner), normal.pixel(corner));
}

TEST_F(WarningDlgTest, ReleasingOnAButtonAnswersAndElsewhereNothing) {
    {
        auto dialog = open();
        QTest::mouseMove(dialog.get(), centreOf(layout.warningCells[2]));
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, centreOf(layout.warningCells[2]));
        EXPECT_TRUE(dialog->isVisible()); // the message area is no button
        QTest::mouseMove(dialog.get(), centreOf(layout.warningCells[1]));
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, centreOf(layout.warningCells[1]));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), WarningDlg::kGiveUp);
    }
    auto dialog = open();
    EXPECT_EQ(dialog->hoverButton(), 255); // a second warning starts without a highlight
    QTest::mouseMove(dialog.get(), centreOf(layout.warningCells[0]));
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, centreOf(layout.warningCells[0]));
    EXPECT_EQ(dialog->result(), WarningDlg::kGoOn);
}

// Return answers as a click on cell 0 and Escape as a click on cell 1, each on its own fresh
// dialog.
TEST_F(WarningDlgTest, EnterGoesOnEscapeGivesUp) {
    auto enter = open();
    QTest::keyClick(enter.get(), Qt::Key_Return);
    EXPECT_EQ(enter->result(), WarningDlg::kGoOn);
    auto escape = open();
    QTest::keyClick(escape.get(), Qt::Key_Escape);
    EXPECT_EQ(escape->result(), WarningDlg::kGiveUp);
}

TEST(CAboutDlg, ShowsTheVersionAndClosesWithOk) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About ZEB_GMouse"));
    bool version = false;
    bool ownVersion = false;
    for (const QLabel* label : about.findChildren<QLabel*>()) {
        // Both labels must appear, in any order: the loop only ORs each match in.
        version = version || label->text() == QStringLiteral("ZEB_GMouse Version 1.0");
        // The project's version as CMake's project() line sets it, not a copy in the dialog's code.
        ownVersion = ownVersion || label->text().endsWith(QStringLiteral(" version " ZEB_PROJECT_VERSION));
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(ownVersion);
    about.show();
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace
} // namespace zeb::gui
