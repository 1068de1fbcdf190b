/*
 * Turns Qt key events from the driver's windows into the keystrokes the X keyboard grab would
 * deliver. keystrokeFor picks one of three ways to name a key: through the followed layout for
 * layout keys, through virtualKeyForNativeKey for events with native data, or through
 * virtualKeyForQtKey for synthesised ones. The object carries the held Alt keys from event to
 * event in altDown_, which reset() clears, so events must reach it in the order they happened.
 */
#include "gui/desktop/window_key_events.h"

#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_keyboard_grab.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace zeb::gui {

namespace vk = platform::vk;

namespace {

// Keys whose shifted symbol can carry another key's code; a code found here with Shift held is
// named again by the key's place alone.
constexpr std::array<std::uint8_t, 12> kPunctuation = {vk::Oem1,      vk::OemPlus, vk::OemComma, vk::OemMinus,
                                                       vk::OemPeriod, vk::Oem2,    vk::Oem3,     vk::Oem4,
                                                       vk::Oem5,      vk::Oem6,    vk::Oem7,     vk::Oem102};

// Qt keys outside the letter, digit and F1..F24 ranges; both Tab keys and both Enter keys give one
// code each, and the unsided modifiers give the left ones (AltGr gives the right Alt).
constexpr std::pair<int, std::uint8_t> kQtKeyCodes[] = {
    {Qt::Key_Backspace, vk::Back},   {Qt::Key_Tab, vk::Tab},           {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Return},    {Qt::Key_Enter, vk::Return},      {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital}, {Qt::Key_Escape, vk::Escape},     {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},     {Qt::Key_PageDown, vk::Next},     {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},        {Qt::Key_Left, vk::Left},         {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},      {Qt::Key_Down, vk::Down},         {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},    {Qt::Key_Delete, vk::Delete},     {Qt::Key_Menu, vk::Apps},
    {Qt::Key_NumLock, vk::NumLock},  {Qt::Key_ScrollLock, vk::Scroll}, {Qt::Key_Shift, vk::LShift},
    {Qt::Key_Control, vk::LControl}, {Qt::Key_Alt, vk::LMenu},         {Qt::Key_AltGr, vk::RMenu},
    {Qt::Key_Meta, vk::LWin},        {Qt::Key_Semicolon, vk::Oem1},    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},   {Qt::Key_Minus, vk::OemMinus},    {Qt::Key_Period, vk::OemPeriod},
    {Qt::Key_Slash, vk::Oem2},       {Qt::Key_QuoteLeft, vk::Oem3},    {Qt::Key_BracketLeft, vk::Oem4},
    {Qt::Key_Backslash, vk::Oem5},   {Qt::Key_BracketRight, vk::Oem6}, {Qt::Key_Apostrophe, vk::Oem7},
};

} // namespace

// A keycode that gives no code by place alone keeps the keysym's code.
std::uint8_t virtualKeyForNativeKey(unsigned long keysym, unsigned keycode, bool shift) {
    const std::uint8_t code = platform::virtualKeyForKey(keysym, keycode);
    if (shift && std::ranges::find(kPunctuation, code) != kPunctuation.end()) {
        // The symbol Shift gives may belong to another key; the key's place names it as the grab would.
        if (const std::uint8_t byPlace = platform::virtualKeyForKey(0 /* NoSymbol */, keycode))
            return byPlace;
    }
    return code;
}

std::uint8_t virtualKeyForQtKey(int key) {
    // Each range maps by offset, e.g. Qt::Key_C is 2 past Key_A and gives 'A' + 2 = 'C', and
    // Key_F3 gives vk::F1 + 2.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint8_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint8_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint8_t>(vk::F1 + (key - Qt::Key_F1));
    // Linear scan of the table; the first entry with the key wins.
    for (const auto& [qtKey, code] : kQtKeyCodes)
        if (qtKey == key)
            return code;
    return 0;
}

std::optional<platform::GrabbedKey> WindowKeyEvents::keystrokeFor(const QKeyEvent& event) {
    const bool down = event.type() == QEvent::KeyPress;
    if (!down && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    // Presses of auto-repeat pass through, as the grab delivers them.
    if (!down && event.isAutoRepeat())
        return std::nullopt;
    const bool native = event.nativeVirtualKey() != 0 || event.nativeScanCode() != 0;
    // Qt's native scan code is the evdev code + 8 on both platforms.
    const quint32 evdevCode = event.nativeScanCode() - 8;
    // A scan code of 8 or below would give evdev 0 or an unsigned wrap, so such events never take
    // the layout path; neither do events while no layout is followed.
    const bool layoutKey = native && layout_ && event.nativeScanCode() > 8 &&
                           std::ranges::find(platform::kLayoutKeyCodes, evdevCode) != platform::kLayoutKeyCodes.end();
    const std::uint8_t code = layoutKey ? layout_().virtualKeyFor(static_cast<std::uint16_t>(evdevCode))
                              : native  ? virtualKeyForNativeKey(event.nativeVirtualKey(), event.nativeScanCode(),
                                                                 event.modifiers().testFlag(Qt::ShiftModifier))
                                        : virtualKeyForQtKey(event.key());
    // A key that no path can name yields nothing, and the Alt state stays as it was.
    if (code == 0)
        return std::nullopt;
    // Bit 0 is left Alt and bit 1 right Alt; a press sets its bit before the keystroke is built,
    // so an Alt press reports Alt held, and its release reports Alt held only while the other Alt
    // is still down.
    if (code == vk::LMenu || code == vk::RMenu)
        altDown_[code == vk::LMenu ? 0 : 1] = down;
    return platform::GrabbedKey{code, down, altDown_.any()};
}

} // namespace zeb::gui
