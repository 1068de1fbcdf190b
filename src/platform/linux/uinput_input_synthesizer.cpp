/*
 * Sends keys and mouse buttons as evdev events through a uinput device. create() opens the node
 * and declares every key code the virtual-key table can produce, plus the three buttons and
 * relative X, Y and wheel axes. It then names and creates the device and keeps its sysfs name.
 * virtualKeyToEvdevKey gives the key at the same place on a US keyboard, while evdevKeyFor asks
 * the session's layout for keys that follow it. key() and mouseButton() both end in emit(), which
 * writes one key event and its SYN_REPORT under the mutex.
 */
#include "platform/linux/uinput_input_synthesizer.h"

#include "platform/api/virtual_keys.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zeb::platform {

namespace {

// KEY_A..KEY_Z follow the rows of the keyboard, not the alphabet.
constexpr std::array<std::uint16_t, 26> kLetterKeys{KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                                    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                                    KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
// KEY_1..KEY_9 come before KEY_0 in the kernel's numbering, so the digits need a table rather than
// an offset.
constexpr std::array<std::uint16_t, 10> kDigitKeys{KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                                   KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
// Keypad codes follow the keypad's rows (KEY_KP7 first), so they also need a table.
constexpr std::array<std::uint16_t, 10> kNumpadKeys{KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                                    KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
// F11/F12 and F13..F24 are numbered apart from F1..F10, so indexing goes through this table.
constexpr std::array<std::uint16_t, 24> kFunctionKeys{
    KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,  KEY_F9,  KEY_F10, KEY_F11, KEY_F12,
    KEY_F13, KEY_F14, KEY_F15, KEY_F16, KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

// Builds text such as "/dev/uinput: cannot open: Permission denied".
std::string failure(const std::string& path, const char* step, int error) {
    return path + ": " + step + ": " + std::strerror(error);
}

} // namespace

std::uint16_t virtualKeyToEvdevKey(std::uint8_t v, bool extended) {
    // Letters and digits are their own ASCII values as virtual keys, so 'C' (0x43) indexes
    // kLetterKeys[2] and yields KEY_C.
    if (v >= 'A' && v <= 'Z')
        return kLetterKeys[v - 'A'];
    if (v >= '0' && v <= '9')
        return kDigitKeys[v - '0'];
    if (v >= vk::Numpad0 && v <= vk::Numpad0 + 9)
        return kNumpadKeys[v - vk::Numpad0];
    if (v >= vk::F1 && v <= vk::F24)
        return kFunctionKeys[v - vk::F1];
    switch (v) {
    case vk::Back:
        return KEY_BACKSPACE;
    case vk::Tab:
        return KEY_TAB;
    case vk::Clear:
        return KEY_CLEAR;
    case vk::Return:
        return extended ? KEY_KPENTER : KEY_ENTER;
    case vk::Shift:
    // The generic Shift takes no side from `extended` and always maps to the left key.
    case vk::LShift:
        return KEY_LEFTSHIFT;
    case vk::RShift:
        return KEY_RIGHTSHIFT;
    case vk::Control:
        return extended ? KEY_RIGHTCTRL : KEY_LEFTCTRL;
    case vk::LControl:
        return KEY_LEFTCTRL;
    case vk::RControl:
        return KEY_RIGHTCTRL;
    case vk::Menu:
        return extended ? KEY_RIGHTALT : KEY_LEFTALT;
    case vk::LMenu:
        return KEY_LEFTALT;
    case vk::RMenu:
        return KEY_RIGHTALT;
    case vk::Pause:
        return KEY_PAUSE;
    case vk::Capital:
        return KEY_CAPSLOCK;
    case 0x15: // KANA / HANGUL
        return KEY_KATAKANAHIRAGANA;
    case 0x19: // HANJA / KANJI
        return KEY_HANJA;
    case 0x1C: // CONVERT
        return KEY_HENKAN;
    case 0x1D: // NONCONVERT
        return KEY_MUHENKAN;
    case vk::Escape:
        return KEY_ESC;
    case vk::Space:
        return KEY_SPACE;
    case vk::Prior:
        return KEY_PAGEUP;
    case vk::Next:
        return KEY_PAGEDOWN;
    case vk::End:
        return KEY_END;
    case vk::Home:
        return KEY_HOME;
    case vk::Left:
        return KEY_LEFT;
    case vk::Up:
        return KEY_UP;
    case vk::Right:
        return KEY_RIGHT;
    case vk::Down:
        return KEY_DOWN;
    case 0x29: // SELECT
        return KEY_SELECT;
    case 0x2A: // PRINT (the old print key, not Print Screen)
        return KEY_PRINT;
    case vk::Snapshot: // Print Screen: the kernel calls the key by its Alt name
        return KEY_SYSRQ;
    case vk::Insert:
        return KEY_INSERT;
    case vk::Delete:
        return KEY_DELETE;
    case 0x2F: // HELP
        return KEY_HELP;
    case vk::LWin:
        return KEY_LEFTMETA;
    case vk::RWin:
        return KEY_RIGHTMETA;
    case vk::Apps: // the menu key of PC keyboards
        return KEY_COMPOSE;
    case vk::Sleep:
        return KEY_SLEEP;
    case vk::Multiply:
        return KEY_KPASTERISK;
    case vk::Add:
        return KEY_KPPLUS;
    case vk::Separator:
        return KEY_KPCOMMA;
    case vk::Subtract:
        return KEY_KPMINUS;
    case vk::Decimal:
        return KEY_KPDOT;
    case vk::Divide:
        return KEY_KPSLASH;
    case vk::NumLock:
        return KEY_NUMLOCK;
    case vk::Scroll:
        return KEY_SCROLLLOCK;
    case vk::VolumeMute:
        return KEY_MUTE;
    case vk::VolumeDown:
        return KEY_VOLUMEDOWN;
    case vk::VolumeUp:
        return KEY_VOLUMEUP;
    case vk::MediaNext:
        return KEY_NEXTSONG;
    case vk::MediaPrev:
        return KEY_PREVIOUSSONG;
    case vk::MediaStop:
        return KEY_STOPCD;
    case vk::MediaPlayPause:
        return KEY_PLAYPAUSE;
    case vk::Oem1:
        return KEY_SEMICOLON;
    case vk::OemPlus:
        return KEY_EQUAL;
    case vk::OemComma:
        return KEY_COMMA;
    case vk::OemMinus:
        return KEY_MINUS;
    case vk::OemPeriod:
        return KEY_DOT;
    case vk::Oem2:
        return KEY_SLASH;
    case vk::Oem3:
        return KEY_GRAVE;
    case vk::Oem4:
        return KEY_LEFTBRACE;
    case vk::Oem5:
        return KEY_BACKSLASH;
    case vk::Oem6:
        return KEY_RIGHTBRACE;
    case vk::Oem7:
        return KEY_APOSTROPHE;
    case vk::Oem102:
        return KEY_102ND;
    default:
        return 0; // JUNJA, FINAL, ACCEPT, MODECHANGE, EXECUTE and unassigned codes have no Linux key
    }
}

std::uint16_t mouseButtonToEvdev(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return BTN_LEFT;
    case MouseButton::Right:
        return BTN_RIGHT;
    case MouseButton::Middle:
        // Middle falls through to the shared return, which also covers any value outside the three
        // enumerators.
        break;
    }
    return BTN_MIDDLE;
}

std::unique_ptr<UinputInputSynthesizer> UinputInputSynthesizer::create(const std::string& devicePath,
                                                                       std::string* why) {
    // Each failure path fills `why` when it is given and returns null; `fd` then closes the
    // descriptor.
    auto fail = [&](const char* step, int error) -> std::unique_ptr<UinputInputSynthesizer> {
        if (why)
            *why = failure(devicePath, step, error);
        return nullptr;
    };
    // Write-only, since the device is only fed events.
    UniqueFd fd(::open(devicePath.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail("cannot open", errno);

    // Declare every key the table can produce, the three buttons and the pointer's axes.
    if (::ioctl(fd.get(), UI_SET_EVBIT, EV_KEY) < 0 || ::ioctl(fd.get(), UI_SET_EVBIT, EV_SYN) < 0)
        return fail("not a uinput device", errno);
    // Codes are gathered first so each is declared once, even though several virtual keys and both
    // `extended` values share codes such as KEY_LEFTCTRL.
    std::array<bool, KEY_MAX + 1> declared{};
    // All 256 values with both `extended` settings cover every code virtualKeyToEvdevKey can
    // return.
    for (int v = 0; v < 256; ++v)
        for (bool extended : {false, true})
            if (const std::uint16_t code = virtualKeyToEvdevKey(static_cast<std::uint8_t>(v), extended))
                declared[code] = true;
    // Buttons are key codes too and share the same bitmap.
    for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
        declared[mouseButtonToEvdev(b)] = true;
    for (int code = 0; code <= KEY_MAX; ++code)
        if (declared[static_cast<std::size_t>(code)] && ::ioctl(fd.get(), UI_SET_KEYBIT, code) < 0)
            return fail("cannot declare a key", errno);
    if (::ioctl(fd.get(), UI_SET_EVBIT, EV_REL) < 0 || ::ioctl(fd.get(), UI_SET_RELBIT, REL_X) < 0 ||
        ::ioctl(fd.get(), UI_SET_RELBIT, REL_Y) < 0 || ::ioctl(fd.get(), UI_SET_RELBIT, REL_WHEEL) < 0)
        return fail("cannot declare the pointer", errno);

    uinput_setup setup{};
    // The name is cut to fit and stays NUL-terminated, because `setup` was zero-filled and strncpy
    // stops one byte short.
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
    if (::ioctl(fd.get(), UI_DEV_SETUP, &setup) < 0)
        return fail("cannot set up the device", errno);
    if (::ioctl(fd.get(), UI_DEV_CREATE) < 0)
        return fail("cannot create the device", errno);

    char sysName[64] = {};
    std::string name;
    // On kernels without UI_GET_SYSNAME the name stays empty; strnlen copes with a reply that
    // fills the buffer unterminated.
    if (::ioctl(fd.get(), UI_GET_SYSNAME(sizeof sysName), sysName) >= 0)
        name.assign(sysName, strnlen(sysName, sizeof sysName));
    // release() hands the descriptor to the object so that `fd` does not close it.
    return std::unique_ptr<UinputInputSynthesizer>(new UinputInputSynthesizer(fd.release(), std::move(name)));
}

// UI_DEV_DESTROY removes the device first; fd_ is closed afterwards, when the member is destroyed.
UinputInputSynthesizer::~UinputInputSynthesizer() {
    ::ioctl(fd_.get(), UI_DEV_DESTROY);
}

bool UinputInputSynthesizer::emit(std::uint16_t code, bool down) {
    // The events are zero-filled, so the SYN_REPORT's value is 0 and unused fields are clear.
    std::array<input_event, 2> events{};
    events[0].type = EV_KEY;
    events[0].code = code;
    events[0].value = down ? 1 : 0;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    // Serialises writes to the device with any other call.
    std::scoped_lock lock(mutex_);
    ssize_t written;
    // Only interruptions are retried; a short or failed write returns false.
    do
        written = ::write(fd_.get(), events.data(), sizeof events);
    while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof events);
}

std::uint16_t evdevKeyFor(std::uint8_t virtualKey, bool extended, const KeyboardLayout* layout, Keysym* missing) {
    // Without a layout, or for keys followsLayout does not pick, the US-position table decides.
    if (!layout || !followsLayout(virtualKey))
        return virtualKeyToEvdevKey(virtualKey, extended);
    const std::optional<KeyTarget> target = layout->keyFor(virtualKey);
    // A virtual key the layout does not map at all is refused with 0.
    if (!target)
        return 0;
    // Code 0 with a target means the layout has the character on no key; its keysym is passed back
    // so it can be reported.
    if (target->evdevCode == 0 && missing)
        *missing = target->keysym;
    return target->evdevCode;
}

bool UinputInputSynthesizer::key(const KeyStroke& stroke, bool down) {
    // The scan code is not needed: the virtual key and the layout name the key, the session's keymap the
    // character.
    std::optional<KeyboardLayout> layout;
    // The callback is asked only for keys that follow the layout, and once per stroke.
    if (layout_ && followsLayout(stroke.virtualKey))
        layout = layout_();
    Keysym missing = 0;
    const std::uint16_t code = evdevKeyFor(stroke.virtualKey, stroke.extended, layout ? &*layout : nullptr, &missing);
    // A missing key is reported only on press, and each keysym only once per object, so repeats do
    // not flood stderr.
    if (missing != 0 && down) {
        std::scoped_lock lock(mutex_);
        if (reportedMissing_.insert(missing).second)
            std::fprintf(stderr,
                         "ZEB_GMouse: the keyboard layout has no key for the character with keysym 0x%x: the key is "
                         "skipped\n",
                         static_cast<unsigned>(missing));
    }
    // Code 0 short-circuits: nothing is written and the stroke fails.
    return code != 0 && emit(code, down);
}

bool UinputInputSynthesizer::mouseButton(MouseButton button, bool down) {
    return emit(mouseButtonToEvdev(button), down);
}

} // namespace zeb::platform
