// Window shapes on a real X server (Xvfb): what the screen shows where a mask cuts a window. The
// offscreen platform ignores masks, so only this shows that the cut reaches the screen.

#include "gui/skin/window_shape.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <functional>

namespace zeb::gui {
namespace {

constexpr QRgb kBackground = 0xff0000ff; // blue
constexpr QRgb kFace = 0xff00ff00;       // green

std::unique_ptr<QWidget> coloredWindow(QRgb color) {
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(color));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    return w;
}

QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits (up to 5 s) until the screen shows what `ready` looks for; the X server draws asynchronously.
bool waitForScreen(const std::function<bool(const QImage&)>& ready) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QApplication::processEvents();
        if (ready(screen()))
            return true;
        QThread::msleep(20);
    }
    return false;
}

class WindowMaskTest : public ::testing::Test {
protected:
    WindowMaskTest() {
        background->setGeometry(QGuiApplication::primaryScreen()->geometry());
        background->show();
        EXPECT_TRUE(waitForScreen([](const QImage& s) { return s.pixel(5, 5) == kBackground; }));
    }
    void save(const QImage& image, const char* name) {
        ASSERT_TRUE(image.save(QString::fromStdString((dir / name).string()), "JPG", 100));
    }
    static QImage solid(QSize size, QRgb color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    test::TempDir dir;
    SkinImageStore images{dir.path()};
    SkinLayout layout;
    std::unique_ptr<QWidget> background = coloredWindow(kBackground);
    std::unique_ptr<QWidget> window = coloredWindow(kFace);
};

TEST_F(WindowMaskTest, LightMaskPixelsAreCutOutOfTheWindow) {
    // A dark plate with a white notch in its top-left corner and a white hole in the middle.
    QImage mask = solid(QSize(160, 100), qRgb(0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    for (int y = 40; y < 60; ++y)
        for (int x = 70; x < 90; ++x)
            mask.setPixel(x, y, qRgb(230, 230, 230));
    save(mask, "warning_mask.jpg");
    const QPoint origin(200, 150);
    ShapeWarningDialog(*window, images, layout, origin);
    window->show();
    window->raise();

    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return s.pixel(origin + QPoint(40, 10)) == kFace; }));
    const QImage s = screen();
    EXPECT_EQ(s.pixel(origin + QPoint(5, 5)), kBackground);    // the notch
    EXPECT_EQ(s.pixel(origin + QPoint(29, 19)), kBackground);  // last pixel of the notch
    EXPECT_EQ(s.pixel(origin + QPoint(30, 19)), kFace);        // first pixel after it
    EXPECT_EQ(s.pixel(origin + QPoint(80, 50)), kBackground);  // the hole
    EXPECT_EQ(s.pixel(origin + QPoint(159, 99)), kFace);       // bottom-right corner of the plate
    EXPECT_EQ(s.pixel(origin + QPoint(160, 99)), kBackground); // beyond the mask's size
}

TEST_F(WindowMaskTest, AllWhiteMaskShowsNothing) {
    save(solid(QSize(160, 100), qRgb(255, 255, 255)), "warning_mask.jpg");
    const QPoint origin(500, 300);
    ShapeWarningDialog(*window, images, layout, origin);
    window->show();
    window->raise();
    // A visible marker window drawn after it proves the screen is up to date when it shows.
    auto marker = coloredWindow(kFace);
    marker->setGeometry(900, 900, 10, 10);
    marker->show();
    ASSERT_TRUE(waitForScreen([](const QImage& s) { return s.pixel(905, 905) == kFace; }));
    const QImage s = screen();
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 50), QPoint(159, 99)})
        EXPECT_EQ(s.pixel(origin + p), kBackground) << p.x() << "," << p.y();
}

TEST_F(WindowMaskTest, PopupShowsItsRowsAndOneLine) {
    save(solid(QSize(120, 125), qRgb(0, 0, 0)), "menu_mask.jpg"); // rows of 12 pixels
    window->setGeometry(700, 100, 300, 300);
    const PopupShape shape = ShapePopup(*window, images, kMenuMaskPicture, kMenuRowDivisor, 10);
    ASSERT_EQ(shape.height, 121);
    window->show();
    window->raise();
    ASSERT_TRUE(waitForScreen([](const QImage& s) { return s.pixel(705, 105) == kFace; }));
    const QImage s = screen();
    EXPECT_EQ(s.pixel(700 + 119, 100 + 120), kFace);
    EXPECT_EQ(s.pixel(700 + 120, 100 + 120), kBackground);
    EXPECT_EQ(s.pixel(700 + 119, 100 + 121), kBackground);
}

} // namespace
} // namespace zeb::gui
