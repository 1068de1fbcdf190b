// The notification-area icon on a real X server with a tray host (trayer): hiding puts the icon in the
// tray and takes the window off the screen; a double click on the icon brings the window back and
// removes the icon; hiding again adds a new icon. A tray host that starts after the driver takes the window
// a × only minimised, and one that ends gives the window back.

#include "gui/desktop/notification_area.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zeb::gui {
namespace {

QIcon redIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// A shown window with the driver's tray menu and its notification area.
struct WindowWithTray {
    WindowWithTray() {
        window.resize(200, 100);
        window.show();
        AttachMenus(context, tray, 1);
        area.emplace(window, tray, redIcon());
    }
    QWidget window;
    CZebMenu context, tray;
    std::optional<NotificationArea> area;
};

// trayer, a tray host at the screen's top right, as a panel's.
class TrayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            GTEST_SKIP() << "trayer is not installed";
    }
    void TearDown() override { stopTrayer(); }
    void startTrayer() {
        trayer.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--width"), QStringLiteral("10")});
        ASSERT_TRUE(trayer.waitForStarted(3000));
    }
    void stopTrayer() {
        if (trayer.state() != QProcess::NotRunning) {
            trayer.kill();
            trayer.waitForFinished(3000);
        }
    }
    QProcess trayer;
};

class TrayHost : public TrayerTest {
protected:
    void SetUp() override {
        TrayerTest::SetUp();
        if (IsSkipped())
            return;
        startTrayer();
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    }
};

TEST_F(TrayHost, HideShowsTheIconAndADoubleClickOnItBringsTheWindowBack) {
    WindowWithTray shown;
    QWidget& window = shown.window;
    NotificationArea& area = *shown.area;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));

    area.HideToTray();
    EXPECT_TRUE(area.iconShown());
    EXPECT_FALSE(window.isVisible());
    // The icon has its place once the tray host has embedded it (trayer sits at the top right).
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.icon().geometry().x() > 0; })) << "the tray host took no icon";

    // A real double click on the icon, through the X server. The tray host maps the embedded icon a moment
    // after giving it its place; on a loaded machine a click may come before that and reach the tray host
    // itself, so the double click is repeated (at most three times) until the window is back.
    QTest::qWait(300);
    bool restored = false;
    for (int attempt = 0; attempt < 3 && !restored; ++attempt) {
        const QPoint centre = area.icon().geometry().center();
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                           QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        restored = QTest::qWaitFor([&] { return window.isVisible(); }, 2000);
    }
    EXPECT_TRUE(restored);
    EXPECT_FALSE(area.iconShown());

    area.HideToTray();
    EXPECT_TRUE(area.iconShown());
    EXPECT_FALSE(window.isVisible());
}

// No tray host at first (a login that starts the driver before the panel, or a panel restarted).
class LateTrayHost : public TrayerTest {
protected:
    void SetUp() override {
        TrayerTest::SetUp();
        if (IsSkipped())
            return;
        // A tray host ended just before may take a moment to be gone.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "a tray host is already there";
    }
};

TEST_F(LateTrayHost, ATrayHostThatComesTakesTheMinimisedWindowAndOneThatGoesGivesItBack) {
    WindowWithTray shown;
    QWidget& window = shown.window;
    NotificationArea& area = *shown.area;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));

    area.HideToTray();
    EXPECT_FALSE(area.iconShown());
    EXPECT_TRUE(window.isVisible());

    startTrayer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.iconShown() && !window.isVisible(); }))
        << "the tray host that came did not take the window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.icon().geometry().x() > 0; })) << "the tray host took no icon";

    stopTrayer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); })) << "the window stayed in a tray that went";
    EXPECT_FALSE(area.iconShown());

    // Started again, the tray host takes the window at the next ×.
    startTrayer();
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    QTest::qWait(200);
    EXPECT_TRUE(window.isVisible());
    area.HideToTray();
    EXPECT_TRUE(area.iconShown());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.icon().geometry().x() > 0; })) << "the tray host took no icon";
}

} // namespace
} // namespace zeb::gui
