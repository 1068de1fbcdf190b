// The application shell's Qt pieces: one instance per session, repaint requests from other threads, and
// the demo mode's companion window with its report log.

#include "gui/demo/virtual_mouse_window.h"
#include "gui/desktop/single_instance.h"
#include "gui/program/qt_sinks.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace zeb::gui {
namespace {

// Two SingleInstance objects with the same name and folder: the second's acquire fails and makes
// the first emit restoreRequested, which the test waits for because it may only be delivered once
// events run.
TEST(SingleInstance, SecondStartAsksTheFirstToRestoreAndEnds) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    auto first = std::make_unique<SingleInstance>(QStringLiteral("CZEB_GMouseApp"), folder);
    int restores = 0;
    QObject::connect(first.get(), &SingleInstance::restoreRequested, [&] { ++restores; });
    ASSERT_TRUE(first->acquire());

    SingleInstance second(QStringLiteral("CZEB_GMouseApp"), folder);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(QTest::qWaitFor([&] { return restores == 1; }));

    // Once the first has ended, a new start is the first again.
    first.reset();
    // After the first holder is destroyed, the same name and folder can be acquired again.
    SingleInstance third(QStringLiteral("CZEB_GMouseApp"), folder);
    EXPECT_TRUE(third.acquire());
}

// A widget that draws nothing and only counts its paint events.
class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(QtWindowSink, RepaintRequestedFromAnotherThreadReachesTheWindow) {
    PaintCounter window;
    window.resize(50, 50);
    window.show();
    // The first paint after show is awaited and the count is then reset, so any later paint comes
    // from the sink's request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }));
    window.paints = 0;
    QtWindowSink sink(&window);
    // The thread is joined before waiting, so the request is made entirely off the GUI thread and
    // the main thread only sees its effect through its event loop.
    std::thread([&] { sink.invalidateMainWindow(); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }));
}

TEST(VirtualMouseWindow, ListsAndLogsEveryReportAndPressesTheMouseButtons) {
    test::TempDir dir;
    platform::VirtualMouse mouse;
    FeatureReportLogFile log;
    // The window gets the log as a pointer; if the file cannot be opened the test stops before any
    // window exists.
    ASSERT_TRUE(log.open(dir / "reports.log"));
    VirtualMouseWindow window(mouse, &log);

    const auto interfaces = mouse.enumerate();
    std::unique_ptr<platform::HidDevice> writer, reader;
    for (const auto& info : interfaces) {
        if (info.caps.usagePage == 0xFF01)
            writer = mouse.open(info, platform::HidAccess::Write);
        if (info.caps.usagePage == 0xFF00)
            reader = mouse.open(info, platform::HidAccess::Read);
    }
    // Both interfaces are needed: the writer sends the feature reports, and the reader sees the
    // mouse's input reports.
    ASSERT_TRUE(writer && reader);
    // Button 4 of the window is the mouse's button 5: make it host-executed, from another thread.
    std::thread([&] {
        const std::uint8_t assign[8] = {7, 0x10, 5, 0x1F, 0, 0, 0, 0};
        const std::uint8_t dpi[8] = {7, 0x09, 1, 0xA0, 0, 0, 0, 0};
        writer->sendFeatureReport(assign);
        writer->sendFeatureReport(dpi);
    }).join();

    // The reports are sent from another thread, so the window's list fills only as the event loop
    // runs; the count is waited for first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.reportList().count() == 2; }));
    // Checked again as an assertion so that item(0) and item(1) are never read from a shorter
    // list.
    ASSERT_EQ(window.reportList().count(), 2);
    EXPECT_EQ(window.reportList().item(0)->text().toStdString(),
              "07 10 05 1f 00 00 00 00   button 5 -> device code 31 (host-executed)");
    EXPECT_EQ(window.reportList().item(1)->text().toStdString(),
              "07 09 01 a0 00 00 00 00   DPI level 2, step 2 (1600 DPI), light mode 0");
    std::ifstream in(dir / "reports.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log holds only the hex bytes, one report per line, without the description the list
    // shows.
    EXPECT_EQ(text, "07 10 05 1f 00 00 00 00\n07 09 01 a0 00 00 00 00\n");

    auto* button = window.findChild<QPushButton*>(QStringLiteral("button4"));
    ASSERT_NE(button, nullptr);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    std::uint8_t report[8] = {};
    // The first press after a host-executed assignment is the confirmation, then comes the release.
    auto read = reader->readInputReport(report, std::chrono::milliseconds(500));
    ASSERT_EQ(read.status, platform::HidReadStatus::Report);
    EXPECT_EQ(report[0], platform::VirtualMouse::kConfirmReportId);
    EXPECT_EQ(report[1], 0x00);
    // A second read is needed because the confirmation comes first and the button event follows
    // it.
    read = reader->readInputReport(report, std::chrono::milliseconds(500));
    ASSERT_EQ(read.status, platform::HidReadStatus::Report);
    EXPECT_EQ(report[0], platform::VirtualMouse::kEventReportId);
    EXPECT_EQ(report[1], 0x00);
}

} // namespace
} // namespace zeb::gui
