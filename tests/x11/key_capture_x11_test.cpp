// The recorder's key capture on a real X server: keys typed through XTEST while a recording runs reach
// the recorder and no other client; held keys repeat as the server repeats them; the keyboard comes back
// to the other clients when the capture stops, when it is destroyed, and when the capturing process dies.
// A keyboard another client holds is waited for briefly, then reported.

#include <gtest/gtest.h>

#include "core/macros/macro_subsystem.h"
#include "core/ui/cell_ids.h"
#include "gui/desktop/key_capture.h"
#include "platform/api/private_profile.h"
#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/xtest_input_synthesizer.h"
#include "support/macro_fixture.h"

#include <QCoreApplication>
#include <QTest>

// Xlib's macros (None, Status) after gtest and Qt.
#include "support/x11_event_observer.h"
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The parent's environment, copied after ZEB_HOLD_KEYBOARD into the helper process's environment
// in KilledProcessGivesTheKeyboardBack so the helper opens the same X display through DISPLAY.
extern char** environ;

namespace zeb {
namespace {

using namespace std::chrono_literals;
using test::keyPress;
using test::keyRelease;
using test::ObservedEvent;

// QTest::qWait keeps processing events while it waits, so key messages queued by the capture are
// delivered in the meantime; a plain sleep would leave them waiting.
void runEventLoopFor(int ms) {
    QTest::qWait(ms);
}

// Three X connections take part: the observer is the other client that must or must not see keys,
// xtest types them, and control changes server settings and holds rival grabs. Member order
// matters: grab is built before the capture that holds it, and m after the capture it is given, so
// destruction runs the other way round.
class KeyCaptureX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(observer.open());
        ASSERT_TRUE(xtest.open());
        control = XOpenDisplay(nullptr);
        ASSERT_NE(control, nullptr);
        // Slot 0 holds a one-event macro and is selected through the panel; the first test expects
        // exactly four events in slot 0 afterwards, so the recording replaces this Q press rather
        // than adding to it.
        m.macros.slots[0] = test::makeRecord(u"recorded", {{'Q', Down, 5}});
        m.macros.macroCount = 1;
        m.panel.refreshMacroList();
        m.panel.onMacroListRowClicked(0);
        // Each delivered message is both kept and passed to the recorder, so a test can compare
        // the raw message stream with what the recorder kept.
        capture.deliverTo([this](const KeyMessage& message) {
            messages.push_back(message);
            m.recorder.recordKeyMessage(message);
        });
        // The tests expect this to stay empty, or to hold a single Busy when a rival client holds
        // the keyboard.
        QObject::connect(&capture, &gui::KeyCapture::captureFailed,
                         [this](platform::GrabResult reason) { failures.push_back(reason); });
    }
    void TearDown() override {
        // Closing the connection also ends any grab control still holds, so a failed test does not
        // keep the keyboard from later tests.
        if (control)
            XCloseDisplay(control);
    }

    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // key that failed.
    void key(std::uint8_t virtualKey, bool down) { ASSERT_TRUE(xtest.key({virtualKey, 0, false}, down)); }
    void tap(std::uint8_t virtualKey) {
        key(virtualKey, true);
        key(virtualKey, false);
    }
    // Key events the observing client receives within `ms`.
    std::vector<ObservedEvent> observed(std::size_t atMost, int ms) {
        // With atMost 1 this waits up to ms for any key event at all, so an empty result means
        // nothing arrived in that time.
        return observer.take(atMost, std::chrono::milliseconds(ms));
    }
    // Copies the first eventCount events of slot 0, the slot selected in SetUp.
    std::vector<MacroEvent> recordedEvents() const {
        std::vector<MacroEvent> events;
        for (int k = 0; k < m.macros.slots[0].eventCount; ++k)
            events.push_back(m.macros.slots[0].event(k));
        return events;
    }

    test::X11EventObserver observer;
    platform::XTestInputSynthesizer xtest;
    Display* control = nullptr;             // the test's own connection, for server settings and rival grabs
    platform::X11KeyboardGrab grab{{}, 1s}; // a rival grab released within it is waited for
    gui::KeyCapture capture{grab};

    AppState state;
    platform::PrivateProfile ini;
    test::RecordingMessageSink messageSink;
    test::RecordingWindowSink window;
    SteadyMillisecondClock clock;
    MacroSubsystem m{state, ini, messageSink, window, capture, clock};
    std::vector<KeyMessage> messages;
    std::vector<platform::GrabResult> failures;
};

// The server's auto-repeat made quick for one test (100 ms delay, 20 ms interval), then put back.
class FastAutoRepeat {
public:
    explicit FastAutoRepeat(Display* d) : d_(d) {
        // The current rate is read before it is changed so the destructor can put it back.
        XkbGetAutoRepeatRate(d_, XkbUseCoreKbd, &delay_, &interval_);
        XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, 100, 20);
        // XSync makes the new rate apply before the test presses its first key.
        XSync(d_, False);
    }
    ~FastAutoRepeat() {
        XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, delay_, interval_);
        XSync(d_, False);
    }

private:
    Display* d_;
    // These values stay if the server's rate is not read.
    unsigned delay_ = 660, interval_ = 40;
};

TEST_F(KeyCaptureX11Test, OverlappingKeysWithAHeldRepeatRecordFourEventsAndReachNoOtherClient) {
    FastAutoRepeat repeat(control);
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    // The record cell both starts recording and starts the capture.
    ASSERT_TRUE(m.recorderState.recording);
    ASSERT_TRUE(capture.capturing());

    key('A', true);
    // With the 100 ms delay and 20 ms interval, 400 ms of holding gives the server about (400 -
    // 100) / 20 = 15 repeats of A.
    runEventLoopFor(400); // A is held: the server repeats it
    key('B', true);
    key('B', false);
    key('A', false);
    // Four recorded events mean the repeats were not recorded as further presses of A.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.recorderState.recordedCount >= 4; })) << m.recorderState.recordedCount;
    // Extra time lets a late message arrive, so a stray fifth event would show.
    runEventLoopFor(100);
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_FALSE(capture.capturing());

    const std::vector<MacroEvent> events = recordedEvents();
    std::vector<std::pair<int, int>> keysAndKinds;
    for (const MacroEvent& e : events)
        keysAndKinds.emplace_back(e.key, e.kind);
    // Compared before the size check so a mismatch prints every key and kind.
    EXPECT_EQ(keysAndKinds, (std::vector<std::pair<int, int>>{{'A', Down}, {'B', Down}, {'B', Up}, {'A', Up}}));
    ASSERT_EQ(events.size(), 4U);
    EXPECT_GE(events[0].delayAfter, 300); // A held for the 400 ms before B
    // The last event has no following event to time; the test expects a fixed 30 ms for it.
    EXPECT_EQ(events[3].delayAfter, 30);
    // The repeats came as further presses of A, with no release of A before B.
    std::vector<KeyMessage> beforeB;
    // Collects every message before the first B: the first press of A and its repeats.
    for (const KeyMessage& message : messages) {
        if (message.virtualKey == 'B')
            break;
        beforeB.push_back(message);
    }
    EXPECT_GE(beforeB.size(), 3U);
    for (const KeyMessage& message : beforeB)
        EXPECT_EQ(message, (KeyMessage{kKeyDownMessage, 'A'}));

    // On failure, observed(8, 0) takes up to eight events already waiting without waiting for
    // more, to name what leaked through.
    EXPECT_TRUE(observed(1, 200).empty()) << "the observing client saw " << test::describe(observed(8, 0));
    EXPECT_TRUE(failures.empty());
}

TEST_F(KeyCaptureX11Test, AnotherClientGetsNoKeyWhileCapturingAndKeysAgainAfterStop) {
    capture.startKeyCapture();
    ASSERT_TRUE(capture.capturing());
    tap('X');
    EXPECT_TRUE(observed(1, 300).empty());
    // Two messages, the press and the release of X.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }));

    capture.stopKeyCapture();
    tap('Y');
    // Y reaches the observer as the lowercase keysym because no Shift is held.
    EXPECT_EQ(observed(2, 2000), (std::vector<ObservedEvent>{keyPress(XK_y), keyRelease(XK_y)}));
    // Gives a Y message time to reach the capture, so the check below shows that none did.
    runEventLoopFor(100);
    EXPECT_EQ(messages, (std::vector<KeyMessage>{{kKeyDownMessage, 'X'}, {kKeyUpMessage, 'X'}}));

    // A second capture takes the keyboard again.
    capture.startKeyCapture();
    tap('Z');
    EXPECT_TRUE(observed(1, 300).empty());
    // The count reaches four only if Z's press and release are added to X's two.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() == 4; }));
    capture.stopKeyCapture();
}

TEST_F(KeyCaptureX11Test, SidedModifiersAndAltCombinations) {
    capture.startKeyCapture();
    const std::uint8_t keys[] = {platform::vk::LShift, platform::vk::RShift, platform::vk::LControl,
                                 platform::vk::RControl};
    for (std::uint8_t k : keys)
        tap(k);
    key(platform::vk::LMenu, true);
    tap(platform::vk::F4);
    key(platform::vk::LMenu, false);
    tap(platform::vk::Oem1);
    // 14 messages: eight from the four modifier taps, then the Alt press, two from F4, the Alt
    // release and two from Oem1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 14; }));
    capture.stopKeyCapture();
    EXPECT_EQ(messages, (std::vector<KeyMessage>{{kKeyDownMessage, 160},
                                                 {kKeyUpMessage, 160},
                                                 {kKeyDownMessage, 161},
                                                 {kKeyUpMessage, 161},
                                                 {kKeyDownMessage, 162},
                                                 {kKeyUpMessage, 162},
                                                 {kKeyDownMessage, 163},
                                                 {kKeyUpMessage, 163},
                                                 {kSysKeyDownMessage, 164},
                                                 {kSysKeyDownMessage, 115},
                                                 {kSysKeyUpMessage, 115},
                                                 {kKeyUpMessage, 164},
                                                 {kKeyDownMessage, 186},
                                                 {kKeyUpMessage, 186}}));
}

TEST_F(KeyCaptureX11Test, DestroyingTheCaptureGivesTheKeyboardBack) {
    {
        // A grab and capture of its own, separate from the fixture's, so that their destructors
        // run at the closing brace without stopKeyCapture being called.
        platform::X11KeyboardGrab ownGrab;
        gui::KeyCapture ownCapture(ownGrab);
        ownCapture.startKeyCapture();
        ASSERT_TRUE(ownCapture.capturing());
        tap('D');
        EXPECT_TRUE(observed(1, 300).empty());
    }
    // The fixture's capture was never started, so only the destroyed capture could have held the
    // keyboard.
    tap('E');
    EXPECT_EQ(observed(2, 2000), (std::vector<ObservedEvent>{keyPress(XK_e), keyRelease(XK_e)}));
}

TEST_F(KeyCaptureX11Test, AKeyboardHeldByAnotherClientIsWaitedForThenReported) {
    ASSERT_EQ(XGrabKeyboard(control, DefaultRootWindow(control), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    // XSync makes the rival grab take effect at the server before the capture tries to grab.
    XSync(control, False);
    capture.startKeyCapture();
    // The grab's 1 s wait runs out with the rival still holding the keyboard, so the capture gives
    // up and reports Busy.
    EXPECT_FALSE(capture.capturing());
    EXPECT_EQ(failures, (std::vector<platform::GrabResult>{platform::GrabResult::Busy}));

    // Released during the retry time: the capture gets the keyboard. The rival connection is used by the
    // helper thread alone meanwhile.
    std::thread release([this] {
        // 100 ms falls inside the grab's 1 s wait, so the capture's retries see the keyboard come
        // free.
        std::this_thread::sleep_for(100ms);
        XUngrabKeyboard(control, CurrentTime);
        XSync(control, False);
    });
    capture.startKeyCapture();
    // Joined before the main thread touches control again, including in TearDown.
    release.join();
    EXPECT_TRUE(capture.capturing());
    // Still one failure: the second start reported nothing.
    EXPECT_EQ(failures.size(), 1U);
    tap('G');
    EXPECT_TRUE(observed(1, 300).empty());
    capture.stopKeyCapture();
}

// Run in a process of its own by the next test: takes the keyboard, says so on the descriptor the
// environment names, and waits to be killed.
TEST(KeyboardGrabHolder, HoldsTheKeyboardUntilKilled) {
    // Set only by KilledProcessGivesTheKeyboardBack, so in an ordinary run this test is skipped.
    const char* reportFd = std::getenv("ZEB_HOLD_KEYBOARD");
    if (!reportFd)
        GTEST_SKIP() << "only run as the helper process of KilledProcessGivesTheKeyboardBack";
    platform::X11KeyboardGrab holder;
    ASSERT_EQ(holder.start(), platform::GrabResult::Grabbed);
    // The byte tells the parent the grab is in place; the parent blocks key checks on it.
    ASSERT_EQ(::write(std::atoi(reportFd), "g", 1), 1);
    // Longer than the parent waits for the byte; the parent kills this process well before the
    // sleep ends.
    std::this_thread::sleep_for(30s);
}

TEST_F(KeyCaptureX11Test, KilledProcessGivesTheKeyboardBack) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The descriptor number the child sees for the pipe's write end, passed to it through
    // ZEB_HOLD_KEYBOARD.
    constexpr int kReportFd = 3;
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_adddup2(&actions, out[1], kReportFd);
    // Runs this same test binary again, filtered down to the holder test.
    std::string program = "/proc/self/exe", filter = "--gtest_filter=KeyboardGrabHolder.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    std::vector<std::string> env{"ZEB_HOLD_KEYBOARD=" + std::to_string(kReportFd)};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    pollfd ready{out[0], POLLIN, 0};
    char byte = 0;
    // Up to 10 s for the child to start, grab and report.
    const bool grabbed = ::poll(&ready, 1, 10000) == 1 && ::read(out[0], &byte, 1) == 1 && byte == 'g';
    ::close(out[0]);
    if (grabbed) {
        tap('K');
        EXPECT_TRUE(observed(1, 300).empty());
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Checked only after the child is killed and reaped, so the failure exits cleanly.
    ASSERT_TRUE(grabbed) << "the helper process did not take the keyboard";
    tap('L');
    // The killed process's connection is gone, so the server hands the keyboard back within the 2
    // s wait.
    EXPECT_EQ(observed(2, 2000), (std::vector<ObservedEvent>{keyPress(XK_l), keyRelease(XK_l)}));
}

} // namespace
} // namespace zeb
