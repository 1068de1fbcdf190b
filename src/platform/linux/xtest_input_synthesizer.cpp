#include "platform/linux/xtest_input_synthesizer.h"

#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_display_loss.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zeb::platform {

unsigned long virtualKeyToKeysym(std::uint8_t v, bool extended) {
    if (v >= 'A' && v <= 'Z')
        return XK_a + (v - 'A');
    if (v >= '0' && v <= '9')
        return XK_0 + (v - '0');
    if (v >= vk::Numpad0 && v <= vk::Numpad0 + 9)
        return XK_KP_0 + (v - vk::Numpad0);
    if (v >= vk::F1 && v <= vk::F24)
        return XK_F1 + (v - vk::F1);
    switch (v) {
    case vk::Back:
        return XK_BackSpace;
    case vk::Tab:
        return XK_Tab;
    case vk::Clear:
        return XK_Clear;
    case vk::Return:
        return extended ? XK_KP_Enter : XK_Return;
    case vk::Shift:
        return XK_Shift_L;
    case vk::Control:
        return extended ? XK_Control_R : XK_Control_L;
    case vk::Menu:
        return extended ? XK_Alt_R : XK_Alt_L;
    case vk::Pause:
        return XK_Pause;
    case vk::Capital:
        return XK_Caps_Lock;
    case vk::Escape:
        return XK_Escape;
    case vk::Space:
        return XK_space;
    case vk::Prior:
        return XK_Prior;
    case vk::Next:
        return XK_Next;
    case vk::End:
        return XK_End;
    case vk::Home:
        return XK_Home;
    case vk::Left:
        return XK_Left;
    case vk::Up:
        return XK_Up;
    case vk::Right:
        return XK_Right;
    case vk::Down:
        return XK_Down;
    case 0x29:
        return XK_Select;
    case 0x2B:
        return XK_Execute;
    case vk::Snapshot:
        return XK_Print;
    case vk::Insert:
        return XK_Insert;
    case vk::Delete:
        return XK_Delete;
    case 0x2F:
        return XK_Help;
    case vk::LWin:
        return XK_Super_L;
    case vk::RWin:
        return XK_Super_R;
    case vk::Apps:
        return XK_Menu;
    case vk::Sleep:
        return XF86XK_Sleep;
    case vk::Multiply:
        return XK_KP_Multiply;
    case vk::Add:
        return XK_KP_Add;
    case vk::Separator:
        return XK_KP_Separator;
    case vk::Subtract:
        return XK_KP_Subtract;
    case vk::Decimal:
        return XK_KP_Decimal;
    case vk::Divide:
        return XK_KP_Divide;
    case vk::NumLock:
        return XK_Num_Lock;
    case vk::Scroll:
        return XK_Scroll_Lock;
    case vk::LShift:
        return XK_Shift_L;
    case vk::RShift:
        return XK_Shift_R;
    case vk::LControl:
        return XK_Control_L;
    case vk::RControl:
        return XK_Control_R;
    case vk::LMenu:
        return XK_Alt_L;
    case vk::RMenu:
        return XK_Alt_R;
    case vk::VolumeMute:
        return XF86XK_AudioMute;
    case vk::VolumeDown:
        return XF86XK_AudioLowerVolume;
    case vk::VolumeUp:
        return XF86XK_AudioRaiseVolume;
    case vk::MediaNext:
        return XF86XK_AudioNext;
    case vk::MediaPrev:
        return XF86XK_AudioPrev;
    case vk::MediaStop:
        return XF86XK_AudioStop;
    case vk::MediaPlayPause:
        return XF86XK_AudioPlay;
    case vk::Oem1:
        return XK_semicolon;
    case vk::OemPlus:
        return XK_equal;
    case vk::OemComma:
        return XK_comma;
    case vk::OemMinus:
        return XK_minus;
    case vk::OemPeriod:
        return XK_period;
    case vk::Oem2:
        return XK_slash;
    case vk::Oem3:
        return XK_grave;
    case vk::Oem4:
        return XK_bracketleft;
    case vk::Oem5:
        return XK_backslash;
    case vk::Oem6:
        return XK_bracketright;
    case vk::Oem7:
        return XK_apostrophe;
    case vk::Oem102:
        return XK_less;
    default:
        return NoSymbol;
    }
}

XTestInputSynthesizer::~XTestInputSynthesizer() {
    // A connection that failed stays open: closing it would only raise the I/O error again.
    if (display_ && !lost_)
        XCloseDisplay(display_);
}

void XTestInputSynthesizer::onConnectionLost(Display*, void* self) {
    // Called by Xlib instead of ending the process; the connection is unusable from here on.
    static_cast<XTestInputSynthesizer*>(self)->lost_ = true;
}

Display* XTestInputSynthesizer::display() {
    if (!tried_) {
        tried_ = true;
        display_ = openSurvivingDisplay(displayName_.c_str(), &XTestInputSynthesizer::onConnectionLost, this);
        if (display_) {
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
                XCloseDisplay(display_);
                display_ = nullptr;
            } else {
                // Fetches the keymap now, so that the first key of a macro does not wait for it.
                XKeysymToKeycode(display_, XK_a);
            }
        }
    }
    return display_ && !lost_ ? display_ : nullptr;
}

bool XTestInputSynthesizer::open() {
    std::scoped_lock lock(mutex_);
    return display() != nullptr;
}

void XTestInputSynthesizer::refreshKeymap(Display* d) {
    // The server sends MappingNotify to every client when the keymap changes; Xlib's keycode lookup
    // uses a cached copy until told.
    while (!lost_ && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

std::optional<unsigned> XTestInputSynthesizer::keycodeFor(std::uint8_t virtualKey, bool extended) {
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return std::nullopt;
    refreshKeymap(d);
    const KeySym keysym = virtualKeyToKeysym(virtualKey, extended);
    if (keysym == NoSymbol || lost_)
        return std::nullopt;
    const KeyCode keycode = XKeysymToKeycode(d, keysym);
    if (keycode == 0)
        return std::nullopt;
    return keycode;
}

bool XTestInputSynthesizer::key(const KeyStroke& stroke, bool down) {
    // The scan code is not needed here: the keysym picks the key under the user's layout.
    const std::optional<unsigned> keycode = keycodeFor(stroke.virtualKey, stroke.extended);
    if (!keycode)
        return false;
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return false;
    XTestFakeKeyEvent(d, *keycode, down ? True : False, CurrentTime);
    XFlush(d);
    return !lost_;
}

bool XTestInputSynthesizer::mouseButton(MouseButton button, bool down) {
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return false;
    const unsigned xButton = button == MouseButton::Left ? Button1 : button == MouseButton::Middle ? Button2 : Button3;
    XTestFakeButtonEvent(d, xButton, down ? True : False, CurrentTime);
    XFlush(d);
    return !lost_;
}

} // namespace zeb::platform
