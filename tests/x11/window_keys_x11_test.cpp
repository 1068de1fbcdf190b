// The window-only key capture on a real X server: keys typed through XTEST into the focused window arrive
// with the native keysyms and keycodes of Qt's X11 platform and become the codes the keyboard grab gives,
// Shift and the sided modifiers included; the window's own widget sees none of them.

#include <gtest/gtest.h>

#include "gui/desktop/key_capture.h"
#include "platform/api/virtual_keys.h"
#include "platform/fake/manual_keyboard_grab.h"
#include "platform/linux/xtest_input_synthesizer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace zeb {
namespace {

namespace vk = platform::vk;

TEST(WindowKeysX11Test, KeysTypedIntoTheWindowGetTheGrabsCodes) {
    platform::XTestInputSynthesizer xtest;
    ASSERT_TRUE(xtest.open());
    platform::ManualKeyboardGrab grab;
    gui::KeyCapture capture(grab);
    capture.captureWindowKeysOnly(true);
    std::vector<KeyMessage> messages;
    capture.deliverTo([&](const KeyMessage& message) { messages.push_back(message); });

    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    capture.startKeyCapture();

    const std::pair<std::uint8_t, bool> typed[] = {
        {vk::RShift, true},    {'1', true},           {'1', false},         {vk::OemComma, true},
        {vk::OemComma, false}, {vk::RShift, false},   {vk::LControl, true}, {'V', true},
        {'V', false},          {vk::LControl, false}, {vk::LMenu, true},    {'X', true},
        {'X', false},          {vk::LMenu, false},    {vk::Escape, true},   {vk::Escape, false}};
    for (const auto& [code, down] : typed)
        ASSERT_TRUE(xtest.key({code, 0, false}, down));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= std::size(typed); }));
    capture.stopKeyCapture();

    std::vector<KeyMessage> expected;
    bool alt = false;
    for (const auto& [code, down] : typed) {
        if (code == vk::LMenu)
            alt = down;
        const bool sys = alt || (code == vk::LMenu && down);
        expected.push_back(
            {down ? (sys ? kSysKeyDownMessage : kKeyDownMessage) : (sys ? kSysKeyUpMessage : kKeyUpMessage), code});
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(edit.text(), QString()) << "the widget typed nothing";
    EXPECT_EQ(grab.starts, 0);
}

} // namespace
} // namespace zeb
