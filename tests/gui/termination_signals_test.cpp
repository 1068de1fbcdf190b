// The termination signals end the driver through its close routine on the window thread, whichever thread
// the kernel interrupts; the session's usual burst at logout (SIGTERM, then SIGHUP) tells the mouse once,
// and a message box open at that moment ends too.

#include "gui/desktop/termination_signals.h"
#include "support/driver_fixture.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

namespace zeb::test {
namespace {

class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalsTest, ArrivesOnTheWindowThreadWhicheverThreadTheKernelInterrupts) {
    std::vector<int> received;
    std::vector<QThread*> threads;
    gui::TerminationSignals termination([&](int signal) {
        received.push_back(signal);
        threads.push_back(QThread::currentThread());
    });
    ASSERT_TRUE(termination.installed());

    std::raise(GetParam());                             // on this thread
    std::thread([] { std::raise(GetParam()); }).join(); // on a worker thread, as a reader or executor
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<int>{GetParam(), GetParam()}));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(TerminationSignals, PreviousHandlersComeBackWhenTheObjectGoes) {
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        gui::TerminationSignals termination([](int) {});
        struct sigaction during = {};
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

class TerminationOfTheDriver : public DriverFixture {};

TEST_F(TerminationOfTheDriver, LogoutSignalsRunTheCloseRoutineOnce) {
    ASSERT_TRUE(startWithMouse());
    gui::TerminationSignals termination([this](int) { driver->close(); });
    bool ended = false;
    QObject::connect(dialog.get(), &gui::CZEB_GMouseDlg::ended, [&] { ended = true; });
    mouse.clearFeatureReports();
    input.clear();

    std::raise(SIGTERM);
    std::raise(SIGHUP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; })); // both wake-ups are read at once

    EXPECT_EQ(reports(), (std::vector<std::vector<std::uint8_t>>{{0x07, 0x20, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(pointer.speedWrites().back(), 10);
    EXPECT_EQ(input.events().size(), 7u); // the Alt releases, once
    EXPECT_FALSE(dialog->isVisible());
}

// A message box open when the signal comes (the start-up's messages run before the event loop) ends
// with the driver instead of keeping the process alive.
TEST_F(TerminationOfTheDriver, ASignalDuringAMessageEndsTheMessageToo) {
    ASSERT_TRUE(startWithMouse());
    gui::TerminationSignals termination([this](int) {
        driver->close();
        gui::rejectOpenDialogs();
    });
    mouse.clearFeatureReports();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZEB_GMouse"), QStringLiteral("message"), QMessageBox::Ok,
                    dialog.get());
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    bool stuck = false;
    QTimer::singleShot(5000, &box, [&] { // never hang: a box still open is a failure, closed here
        stuck = true;
        box.done(QMessageBox::Ok);
    });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(reports(), (std::vector<std::vector<std::uint8_t>>{{0x07, 0x20, 0, 0, 0, 0, 0, 0}}));
}

} // namespace
} // namespace zeb::test
