// The driver's window on a real X server with the sample skin: a picture of the screen for each page,
// kept in the build's screenshots folder for people to look at, and checks that what reaches the screen is
// the shaped window with its texts: the corners the mask cuts show the desktop, the status line shows
// text drawn over the page picture.

#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"
#include "support/driver_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace zeb::test {
namespace {

class WindowScreenshotTest : public DriverFixture {
protected:
    // The screen under the window, once what was asked for has been drawn and shown.
    QImage screenOfWindow() {
        dialog->repaint();
        QTest::qWait(150); // the server composes the shaped window
        const QRect area(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(WindowScreenshotTest, EachPageReachesTheScreenShapedAndWithItsTexts) {
    ASSERT_TRUE(startWithMouse());
    dialog->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QString folder = QStringLiteral(ZEB_SCREENSHOT_DIR);
    QDir().mkpath(folder);

    const QImage normal = QImage(QString::fromStdString((state.skinsDir / "main_normal.jpg").string()))
                              .convertToFormat(QImage::Format_RGB32);
    const struct {
        SkinPage page;
        const char* name;
    } pages[] = {{SkinPage::Main, "main"}, {SkinPage::Advanced, "advanced"}, {SkinPage::Color, "lighting"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        const LayoutCell& cell = driver->layout().mainCells[main_cells::tabCell(p.page)];
        const QPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        QTest::mouseMove(dialog.get(), at);
        QTest::qWait(50); // the move comes back from the server
        QTest::mouseClick(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(dialog.get(), QPoint(2, dialog->height() / 2)); // off the cells: no hover look
        QTest::qWait(50);
        ASSERT_EQ(state.currentPage.load(), p.page);

        const QImage shown = screenOfWindow();
        ASSERT_TRUE(shown.save(folder + QStringLiteral("/%1.png").arg(QLatin1String(p.name))));

        // The mask cuts the top-left corner away: the desktop (black under Xvfb) shows there.
        EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
        EXPECT_EQ(qGray(shown.pixel(0, 0)), 0);
        // The status line (header cell 1) carries text the page picture does not have.
        const LayoutCell& status = driver->layout().mainCells[main_cells::kStatusCell];
        int differing = 0;
        for (int y = status.y; y < status.y + status.height; ++y)
            for (int x = status.x; x < status.x + status.width; ++x)
                differing += shown.pixel(x, y) != normal.pixel(x, y);
        EXPECT_GT(differing, 50);
    }
}

} // namespace
} // namespace zeb::test

namespace zeb::test {
namespace {

// The keyboard's focus frame reaches the screen in the skin's highlight colour around the focused cell, and
// only once the keyboard has moved the focus; kept as focus.png beside the pages' pictures.
TEST_F(WindowScreenshotTest, TheFocusFrameShowsOnceTheKeyboardMovesTheFocus) {
    ASSERT_TRUE(startWithMouse());
    dialog->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const LayoutCell& cell = driver->layout().mainCells[main_cells::profileCell(2)];
    const QColor frame(kFocusFrameColour.r, kFocusFrameColour.g, kFocusFrameColour.b);
    // Every pixel of the cell's outermost ring, on the screen.
    auto ringIsFrame = [&](const QImage& shown) {
        int framed = 0, ring = 0;
        for (int x = cell.x; x < cell.x + cell.width; ++x)
            for (const int y : {cell.y, cell.y + cell.height - 1}) {
                ++ring;
                framed += QColor(shown.pixel(x, y)) == frame;
            }
        return framed == ring;
    };
    EXPECT_FALSE(ringIsFrame(screenOfWindow())) << "no frame for a mouse user";

    const CellRef target{CellTable::Main, main_cells::profileCell(2)};
    for (std::size_t i = 0; i < dialog->accessibleCells().size() && dialog->windowState().focusCell != target; ++i)
        QTest::keyClick(dialog.get(), Qt::Key_Tab);
    ASSERT_EQ(dialog->windowState().focusCell, target);
    const QImage shown = screenOfWindow();
    const QString folder = QStringLiteral(ZEB_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    ASSERT_TRUE(shown.save(folder + QStringLiteral("/focus.png")));
    EXPECT_TRUE(ringIsFrame(shown));
}

} // namespace
} // namespace zeb::test
