// The key capture's own rules, on a grab whose keystrokes the test injects: keystrokes reach the receiver
// as hook messages in order, from the event loop; a keyboard that cannot be taken and a connection lost
// while capturing are reported and end the watching; a receiver may end the capture from inside a
// delivery.

#include "gui/desktop/key_capture.h"
#include "platform/fake/manual_keyboard_grab.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zeb::gui {
namespace {

using platform::GrabResult;

class KeyCaptureTest : public ::testing::Test {
protected:
    KeyCaptureTest() {
        // The receiver records each message before running onMessage, so a test can act from
        // inside a delivery and still see the keystroke that triggered it.
        capture.deliverTo([this](const KeyMessage& message) {
            messages.push_back(message);
            if (onMessage)
                onMessage();
        });
        QObject::connect(&capture, &KeyCapture::captureFailed,
                         [this](GrabResult reason) { failures.push_back(reason); });
    }

    // Members are constructed in declaration order, so the grab exists before the capture that is
    // built from it.
    platform::ManualKeyboardGrab grab;
    KeyCapture capture{grab};
    std::vector<KeyMessage> messages;
    std::vector<GrabResult> failures;
    std::function<void()> onMessage;
};

TEST_F(KeyCaptureTest, KeystrokesArriveAsHookMessagesFromTheEventLoop) {
    capture.startKeyCapture();
    ASSERT_TRUE(capture.capturing());
    EXPECT_TRUE(grab.active());
    // The third field picks the sys variant. 164 pressed with it set becomes kSysKeyDownMessage,
    // and 164 released with it clear becomes kKeyUpMessage.
    grab.inject({'A', true, false});
    grab.inject({164, true, true});
    grab.inject({115, true, true});
    grab.inject({115, false, true});
    grab.inject({164, false, false});
    grab.inject({'A', false, false});
    EXPECT_TRUE(messages.empty()) << "delivered from the event loop, not from inside the grab";
    // qWaitFor spins the event loop, which is where the queued deliveries happen, until all six
    // have arrived or it times out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 6; }));
    EXPECT_EQ(messages, (std::vector<KeyMessage>{{kKeyDownMessage, 'A'},
                                                 {kSysKeyDownMessage, 164},
                                                 {kSysKeyDownMessage, 115},
                                                 {kSysKeyUpMessage, 115},
                                                 {kKeyUpMessage, 164},
                                                 {kKeyUpMessage, 'A'}}));

    capture.stopKeyCapture();
    EXPECT_FALSE(capture.capturing());
    EXPECT_FALSE(grab.active());
    // After the stop, a keystroke injected into the released grab must be dropped. Running the
    // loop for 50 ms gives any wrongly queued delivery the chance to show up.
    grab.inject({'B', true, false});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(messages.size(), 6U);
    EXPECT_TRUE(failures.empty());
}

TEST_F(KeyCaptureTest, AKeyboardThatCannotBeTakenIsReportedAndNotWatched) {
    // Each refused result leaves the capture off and the grab inactive, and emits one
    // captureFailed carrying that reason, in the order tried.
    for (const GrabResult result : {GrabResult::Busy, GrabResult::NoDisplay, GrabResult::Failed}) {
        grab.nextResult = result;
        capture.startKeyCapture();
        EXPECT_FALSE(capture.capturing());
        EXPECT_FALSE(grab.active());
    }
    EXPECT_EQ(failures, (std::vector<GrabResult>{GrabResult::Busy, GrabResult::NoDisplay, GrabResult::Failed}));

    grab.nextResult = GrabResult::Grabbed; // the next recording tries again
    capture.startKeyCapture();
    EXPECT_TRUE(capture.capturing());
    // starts counts every attempt: the three refused ones plus this one make 4.
    EXPECT_EQ(grab.starts, 4);
}

TEST_F(KeyCaptureTest, ALostConnectionIsReportedOnceAndEndsTheCapture) {
    capture.startKeyCapture();
    grab.inject({'A', true, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 1; }));
    // The loss is reported as NoDisplay. The later event-loop run and stopKeyCapture check that no
    // second report follows.
    grab.loseConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, (std::vector<GrabResult>{GrabResult::NoDisplay}));
    EXPECT_FALSE(capture.capturing());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(failures.size(), 1U);
    capture.stopKeyCapture(); // the recorder's stop still comes; nothing more happens
    EXPECT_EQ(failures.size(), 1U);
}

TEST_F(KeyCaptureTest, TheReceiverMayStopTheCaptureWhileKeystrokesAreDelivered) {
    // Stopping from inside the first delivery must also drop 'B', which was already injected and
    // queued behind 'A'.
    onMessage = [this] { capture.stopKeyCapture(); };
    capture.startKeyCapture();
    grab.inject({'A', true, false});
    grab.inject({'B', true, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(messages, (std::vector<KeyMessage>{{kKeyDownMessage, 'A'}})) << "nothing after the stop";
    EXPECT_FALSE(capture.capturing());

    onMessage = nullptr;
    // A capture stopped from inside a delivery can start again normally, so the next keystroke
    // brings the count to 2.
    capture.startKeyCapture();
    grab.inject({'C', true, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages.back(), (KeyMessage{kKeyDownMessage, 'C'}));
}

} // namespace
} // namespace zeb::gui
