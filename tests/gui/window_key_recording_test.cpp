// Recording where the desktop's keyboard cannot be taken: the keys typed into the driver's own window
// become the same keystrokes the X keyboard grab gives (codes, sided modifiers, Alt state, auto-repeat),
// are kept from the window's widgets while the capture runs, and the status line says what is recorded.

#include "core/macros/macro_panel.h"
#include "core/ui/cell_ids.h"
#include "gui/desktop/key_capture.h"
#include "gui/desktop/window_key_events.h"
#include "platform/api/virtual_keys.h"
#include "platform/fake/manual_keyboard_grab.h"
#include "platform/linux/xkb_names_keymap.h"
#include "support/driver_fixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

namespace vk = platform::vk;

// evdev keycodes + 8, as both Qt platforms report them.
constexpr unsigned kKeyA = 38, kKey1 = 10, kKeyQ = 24, kKeyComma = 59, kKeySlash = 61, kKeyIso = 94;
// The modifier keys are listed per side, so the left and right codes of Shift, Ctrl and Alt can be
// told apart.
constexpr unsigned kKeyShiftL = 50, kKeyShiftR = 62, kKeyCtrlR = 105, kKeyAltL = 64, kKeyAltR = 108;
constexpr unsigned kKeyKp7 = 79, kKeyEscape = 9, kKeyF4 = 70;

// The keysym alone does not choose the code: XK_less on the comma key with Shift gives OemComma,
// but on the ISO key it gives Oem102. Letters and digits are recorded as their unshifted key ('A'
// for XK_A, '1' for Shift+1), and a letter with no code of its own falls back to the key's place.
// 0 means there is no keystroke to record.
TEST(WindowKeyEventsTest, NativeKeysGetTheCodesTheGrabGives) {
    struct Case {
        unsigned long keysym;
        unsigned keycode;
        bool shift;
        std::uint8_t code;
    };
    const Case cases[] = {
        {XK_a, kKeyA, false, 'A'},
        {XK_A, kKeyA, true, 'A'},
        {XK_exclam, kKey1, true, '1'},            // Shift+1: the digit key
        {XK_less, kKeyComma, true, vk::OemComma}, // Shift+, on a US keyboard, not the ISO key
        {XK_less, kKeyIso, false, vk::Oem102},    // the ISO key itself
        {XK_greater, kKeyIso, true, vk::Oem102},
        {XK_question, kKeySlash, true, vk::Oem2},
        {XK_at, kKeyQ, false, 'Q'},          // AltGr+Q of a German layout
        {XK_Cyrillic_ef, kKeyA, false, 'A'}, // a letter without a code: the key's place
        {XK_Shift_L, kKeyShiftL, false, vk::LShift},
        {XK_Shift_R, kKeyShiftR, true, vk::RShift},
        {XK_Control_R, kKeyCtrlR, false, vk::RControl},
        {XK_Alt_L, kKeyAltL, false, vk::LMenu},
        {XK_ISO_Level3_Shift, kKeyAltR, false, vk::RMenu}, // AltGr is the right Alt key
        {XK_KP_7, kKeyKp7, false, static_cast<std::uint8_t>(vk::Numpad0 + 7)},
        {XK_Escape, kKeyEscape, false, vk::Escape},
        {XK_F4, kKeyF4, false, vk::F4},
        {XF86XK_AudioMute, 121, false, vk::VolumeMute},
        {XK_dead_acute, 200, false, 0}, // no code, no place in the main block
    };
    // std::hex stays set on the stream once used, so std::dec restores decimal before the keycode
    // is printed.
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyForNativeKey(c.keysym, c.keycode, c.shift), c.code)
            << std::hex << "keysym 0x" << c.keysym << std::dec << " keycode " << c.keycode;
}

TEST(WindowKeyEventsTest, EventsWithoutNativeDataAreNamedByQtsKey) {
    // Without native data Shift and Alt have no side and become the left codes. F12 is F1 + 11, so
    // the F keys are taken as consecutive codes. A key with no code, such as Launch0, gives 0.
    const std::pair<int, std::uint8_t> cases[] = {{Qt::Key_Q, 'Q'},
                                                  {Qt::Key_7, '7'},
                                                  {Qt::Key_F12, static_cast<std::uint8_t>(vk::F1 + 11)},
                                                  {Qt::Key_Shift, vk::LShift},
                                                  {Qt::Key_Alt, vk::LMenu},
                                                  {Qt::Key_Return, vk::Return},
                                                  {Qt::Key_Escape, vk::Escape},
                                                  {Qt::Key_Comma, vk::OemComma},
                                                  {Qt::Key_Launch0, 0}};
    for (const auto& [key, code] : cases)
        EXPECT_EQ(virtualKeyForQtKey(key), code) << "Qt key 0x" << std::hex << key;
}

// The Qt key is Key_unknown, so a correct result can only come from the native scan code (the
// keycode) and the native virtual key (the keysym). Native modifiers stay 0 and the text is empty.
QKeyEvent nativeKey(QEvent::Type type, unsigned long keysym, unsigned keycode, Qt::KeyboardModifiers modifiers = {},
                    bool autoRepeat = false) {
    return QKeyEvent(type, Qt::Key_unknown, modifiers, keycode, static_cast<quint32>(keysym), 0, QString(), autoRepeat);
}

TEST(WindowKeyEventsTest, UnderTheSessionsLayoutKeysAreNamedAsPlaybackFindsThem) {
    // A German session: the keys the recorder of a Wayland window hears are named as uinput plays them back.
    const auto german = platform::keymapFromNames("de");
    // keymapFromNames returns an optional, and without a German keymap every case below would be
    // meaningless, so the test stops there.
    ASSERT_TRUE(german.has_value());
    WindowKeyEvents keys;
    // followLayout takes a function that yields the layout, not a layout value.
    keys.followLayout([&] { return platform::KeyboardLayout(*german); });
    struct Case {
        unsigned long keysym; // what Qt reports, with the modifiers applied
        unsigned keycode;
        Qt::KeyboardModifiers modifiers;
        std::uint8_t code;
    };
    // Under this layout letters go by their keysym: XK_z on keycode 29 (evdev 21, where a US
    // keyboard has Y) gives 'Z'. Keys without a letter go by their key: ü and Ü both give Oem1,
    // and + and * both give OemPlus.
    const Case cases[] = {
        {XK_z, 21 + 8, {}, 'Z'}, // the key at the place of the US Y
        {XK_y, 44 + 8, {}, 'Y'},
        {XK_udiaeresis, 26 + 8, {}, vk::Oem1},
        {XK_Udiaeresis, 26 + 8, Qt::ShiftModifier, vk::Oem1},
        {XK_numbersign, 43 + 8, {}, vk::Oem2},
        {XK_ssharp, 12 + 8, {}, vk::Oem4},
        {XK_plus, 27 + 8, {}, vk::OemPlus},
        {XK_asterisk, 27 + 8, Qt::ShiftModifier, vk::OemPlus},
        {XK_at, 24, Qt::GroupSwitchModifier, 'Q'}, // AltGr+Q
        {XK_Shift_L, kKeyShiftL, {}, vk::LShift},  // not a layout key: as before
        {XK_ISO_Level3_Shift, kKeyAltR, {}, vk::RMenu},
    };
    for (const Case& c : cases) {
        const auto key = keys.keystrokeFor(nativeKey(QEvent::KeyPress, c.keysym, c.keycode, c.modifiers));
        // keystrokeFor returns an optional. The ASSERT keeps the dereference below from running on
        // an empty result.
        ASSERT_TRUE(key.has_value()) << c.keycode;
        EXPECT_EQ(key->virtualKey, c.code) << "keycode " << c.keycode;
    }
}

// Only the window's keys are captured. Every delivered message is collected in order and every
// captureFailed signal is counted, so a test checks both after sending its events.
class WindowKeyCaptureTest : public ::testing::Test {
protected:
    WindowKeyCaptureTest() {
        capture.captureWindowKeysOnly(true);
        capture.deliverTo([this](const KeyMessage& message) { messages.push_back(message); });
        QObject::connect(&capture, &KeyCapture::captureFailed, [this] { ++failures; });
        edit.show();
    }
    // sendEvent dispatches synchronously, so the messages and the line edit's text can be checked
    // right after each call.
    void send(QKeyEvent event) { QApplication::sendEvent(&edit, &event); }

    // The grab must be declared before the capture, because members are initialised in declaration
    // order and `capture` is built from `grab`.
    platform::ManualKeyboardGrab grab;
    KeyCapture capture{grab};
    QLineEdit edit;
    std::vector<KeyMessage> messages;
    int failures = 0;
};

TEST_F(WindowKeyCaptureTest, KeysOfTheWindowBecomeHookMessagesAndNeverReachItsWidgets) {
    capture.startKeyCapture();
    ASSERT_TRUE(capture.capturing());
    // A window-only capture must leave the manual grab unstarted, so its start count stays 0
    // through the whole test.
    EXPECT_EQ(grab.starts, 0) << "the desktop's keyboard is not asked for";

    send(nativeKey(QEvent::KeyPress, XK_Shift_R, kKeyShiftR));
    send(nativeKey(QEvent::KeyPress, XK_A, kKeyA, Qt::ShiftModifier));
    send(nativeKey(QEvent::KeyRelease, XK_A, kKeyA, Qt::ShiftModifier, true)); // auto-repeat: release dropped,
    send(nativeKey(QEvent::KeyPress, XK_A, kKeyA, Qt::ShiftModifier, true));   // press kept as the grab does
    send(nativeKey(QEvent::KeyRelease, XK_A, kKeyA, Qt::ShiftModifier));
    send(nativeKey(QEvent::KeyRelease, XK_Shift_R, kKeyShiftR));
    // While Alt is held, its own press and the F4 press and release come out as the sys-key
    // messages. Alt's release is a plain key-up.
    send(nativeKey(QEvent::KeyPress, XK_Alt_L, kKeyAltL));
    send(nativeKey(QEvent::KeyPress, XK_F4, kKeyF4, Qt::AltModifier));
    send(nativeKey(QEvent::KeyRelease, XK_F4, kKeyF4, Qt::AltModifier));
    send(nativeKey(QEvent::KeyRelease, XK_Alt_L, kKeyAltL, Qt::AltModifier));
    send(nativeKey(QEvent::KeyPress, XK_Escape, kKeyEscape));

    // Eleven events were sent and the repeated release was dropped, so ten messages remain.
    // Shift_R is recorded as RShift, not as a generic Shift.
    EXPECT_EQ(messages, (std::vector<KeyMessage>{{kKeyDownMessage, vk::RShift},
                                                 {kKeyDownMessage, 'A'},
                                                 {kKeyDownMessage, 'A'},
                                                 {kKeyUpMessage, 'A'},
                                                 {kKeyUpMessage, vk::RShift},
                                                 {kSysKeyDownMessage, vk::LMenu},
                                                 {kSysKeyDownMessage, vk::F4},
                                                 {kSysKeyUpMessage, vk::F4},
                                                 {kKeyUpMessage, vk::LMenu},
                                                 {kKeyDownMessage, vk::Escape}}));
    EXPECT_EQ(edit.text(), QString()) << "the widget typed nothing";

    capture.stopKeyCapture();
    EXPECT_FALSE(capture.capturing());
    // Once the capture has stopped the key events reach the edit again, and the message count
    // stays at ten.
    QTest::keyClicks(&edit, "ok");
    EXPECT_EQ(edit.text(), QStringLiteral("ok")) << "after the recording the window types again";
    EXPECT_EQ(messages.size(), 10u);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(grab.starts, 0);
}

TEST_F(WindowKeyCaptureTest, AnAltHeldFromBeforeTheCaptureIsForgotten) {
    capture.startKeyCapture();
    // messages[0] is this Alt_R press. The capture then stops and restarts without Alt's release,
    // so the 'b' below must come out as a plain key-down, not a sys-key message.
    send(nativeKey(QEvent::KeyPress, XK_Alt_R, kKeyAltR));
    capture.stopKeyCapture();
    capture.startKeyCapture(); // its release went elsewhere
    send(nativeKey(QEvent::KeyPress, XK_b, 56));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (KeyMessage{kKeyDownMessage, 'B'}));
}

// The driver on a Wayland desktop: record in the advanced page by typing into the window.
class WaylandRecordingTest : public test::DriverFixture {
protected:
    // The window capture becomes the fixture's key input before any start, and only the window's
    // keys are taken.
    WaylandRecordingTest() {
        windowKeys.captureWindowKeysOnly(true);
        keyInput = &windowKeys;
    }
    void clickCell(const LayoutCell& cell) {
        const QPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        QTest::mouseMove(dialog.get(), at);
        QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
    }
    bool started() {
        if (!startWithMouse())
            return false;
        // The delivery target is set only after a successful start, because `dialog` exists only
        // then.
        windowKeys.deliverTo([this](const KeyMessage& message) { dialog->recordKey(message); });
        return true;
    }
    void type(QEvent::Type type, unsigned long keysym, unsigned keycode) {
        QKeyEvent event = nativeKey(type, keysym, keycode);
        // Keys go where a real keystroke would go: to the widget that has focus, or to the dialog
        // when no widget has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get();
        QApplication::sendEvent(target, &event);
    }
    std::u16string statusLine() {
        const LayoutCell& status = driver->layout().mainCells[main_cells::kStatusCell];
        // The status text is the text step whose box starts at the status cell's top-left corner.
        // A placeholder comes back when there is none, so a failed comparison shows what was
        // missing.
        for (const PaintStep& step : dialog->paintPlan().steps)
            if (const auto* text = std::get_if<TextStep>(&step);
                text && text->box.left == status.x && text->box.top == status.y)
                return text->text;
        return u"(no status text)";
    }

    platform::ManualKeyboardGrab grab;
    KeyCapture windowKeys{grab};

    // The usual status line: the start prompt, its number blinking, or the running driver's line.
    bool usualStatus(const std::u16string& text) {
        // Both values of the last argument are accepted, because which phase of the blinking
        // prompt is painted at that moment is not controlled.
        return text == statusText(state.language, state.armed, state.promptButton, true) ||
               text == statusText(state.language, state.armed, state.promptButton, false);
    }

    // Records Right Ctrl+C and Escape by typing into the window, in `language`.
    void recordByTyping(Language language) {
        setLanguage(language);
        ASSERT_TRUE(started());
        EXPECT_TRUE(usualStatus(statusLine()));
        clickCell(driver->layout().mainCells[main_cells::kAdvancedTab]); // advanced page
        ASSERT_EQ(state.currentPage.load(), SkinPage::Advanced);
        EXPECT_TRUE(usualStatus(statusLine()));
        clickCell(driver->layout().advancedCells[advanced_cells::kRecordCell]);
        ASSERT_TRUE(driver->macros().recorderState.recording);
        EXPECT_EQ(statusLine(), windowKeysRecordingText(language));

        type(QEvent::KeyPress, XK_Control_R, kKeyCtrlR);
        type(QEvent::KeyPress, XK_c, 54);
        type(QEvent::KeyRelease, XK_c, 54);
        type(QEvent::KeyRelease, XK_Control_R, kKeyCtrlR);
        type(QEvent::KeyPress, XK_Escape, kKeyEscape); // recorded, and the window stays
        type(QEvent::KeyRelease, XK_Escape, kKeyEscape);

        clickCell(driver->layout().advancedCells[advanced_cells::kRecordCell]); // stop
        ASSERT_FALSE(driver->macros().recorderState.recording);
        EXPECT_TRUE(usualStatus(statusLine()));
        EXPECT_FALSE(driver->ended());
        EXPECT_EQ(grab.starts, 0);

        // The recording went into the slot given by targetMacro. Six events are expected: each of
        // the three keys pressed and released, with Right Ctrl kept sided and the lowercase c
        // keysym recorded as 'C'.
        const RecorderState& recorder = driver->macros().recorderState;
        const MacroRecord& macro = driver->macros().macros.slots[static_cast<std::size_t>(recorder.targetMacro)];
        ASSERT_EQ(macro.eventCount, 6);
        const std::pair<std::uint8_t, MacroEventKind> expected[] = {
            {vk::RControl, MacroEventKind::Down}, {'C', MacroEventKind::Down},        {'C', MacroEventKind::Up},
            {vk::RControl, MacroEventKind::Up},   {vk::Escape, MacroEventKind::Down}, {vk::Escape, MacroEventKind::Up}};
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(macro.events[i].key, expected[i].first) << "event " << i;
            EXPECT_EQ(macro.events[i].kind, expected[i].second) << "event " << i;
        }
    }
};

TEST_F(WaylandRecordingTest, TypedKeysBecomeTheMacroAndTheStatusLineSaysWhereTheyCameFrom) {
    // Language 1 is English here, as its status text and messages show.
    recordByTyping(1);
}

TEST_F(WaylandRecordingTest, TheChineseStatusLineSaysItToo) {
    // Language 0 is the Chinese status text, recorded by the same typing.
    recordByTyping(0);
}

} // namespace
} // namespace zeb::gui
