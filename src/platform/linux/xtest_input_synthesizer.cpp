#include "platform/linux/xtest_input_synthesizer.h"

#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_display_loss.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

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
    if (display_ && !lost_) {
        for (const Spare& spare : spares_) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display_, static_cast<int>(spare.keycode), 1, &none, 1);
        }
        XCloseDisplay(display_);
    }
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
                keymapWatch_.watch(display_);
                // Fetches the keymaps now, so that the first key of a macro does not wait for them.
                XKeysymToKeycode(display_, XK_a);
                refreshKeymap(display_);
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
    // The server tells every client of a new keymap (MappingNotify) and, once asked, of XKB's map and
    // group changes; Xlib's keycode lookup and our layout use copies until then.
    while (!lost_ && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
        if (keymapWatch_.isChange(event))
            keymapStale_ = true;
    }
    if (keymapStale_ && !lost_) {
        keymapStale_ = false;
        layout_ = KeyboardLayout(X11KeymapWatch::read(d));
    }
}

std::optional<XTestInputSynthesizer::KeyPlan> XTestInputSynthesizer::planFor(Display* d, std::uint8_t virtualKey,
                                                                             bool extended) {
    refreshKeymap(d);
    if (lost_)
        return std::nullopt;
    if (followsLayout(virtualKey)) {
        const std::optional<KeyTarget> target = layout_.keyFor(virtualKey);
        if (!target)
            return std::nullopt;
        if (target->evdevCode != 0)
            return KeyPlan{target->evdevCode + 8U, 0};
        return KeyPlan{0, target->keysym};
    }
    const KeySym keysym = virtualKeyToKeysym(virtualKey, extended);
    if (keysym == NoSymbol)
        return std::nullopt;
    const KeyCode keycode = XKeysymToKeycode(d, keysym);
    if (keycode == 0)
        return std::nullopt;
    return KeyPlan{keycode, 0};
}

std::optional<unsigned> XTestInputSynthesizer::keycodeFor(std::uint8_t virtualKey, bool extended) {
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return std::nullopt;
    const std::optional<KeyPlan> plan = planFor(d, virtualKey, extended);
    if (!plan || plan->keycode == 0)
        return std::nullopt;
    return plan->keycode;
}

KeyboardLayout XTestInputSynthesizer::layout() {
    std::scoped_lock lock(mutex_);
    if (Display* d = display())
        refreshKeymap(d);
    return layout_;
}

unsigned XTestInputSynthesizer::freeKeycode(Display* d) {
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(d, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    if (!map)
        return 0;
    unsigned found = 0;
    // From the top: the high keycodes are the ones no keyboard has.
    for (int keycode = maxKeycode; keycode >= minKeycode && found == 0; --keycode) {
        bool empty = true;
        for (int i = 0; i < perKeycode && empty; ++i)
            empty = map[(keycode - minKeycode) * perKeycode + i] == NoSymbol;
        if (empty)
            found = static_cast<unsigned>(keycode);
    }
    XFree(map);
    if (found != 0)
        return found;
    // None is empty: the spare used least recently that is not held now.
    const Spare* oldest = nullptr;
    for (const Spare& spare : spares_)
        if (std::ranges::find(spareHeld_, spare.keycode) == spareHeld_.end() &&
            (!oldest || spare.lastUse < oldest->lastUse))
            oldest = &spare;
    return oldest ? oldest->keycode : 0;
}

bool XTestInputSynthesizer::pressWithSpareKey(Display* d, std::uint8_t virtualKey, unsigned long keysym) {
    auto spare = std::ranges::find(spares_, keysym, &Spare::keysym);
    if (spare == spares_.end()) {
        const unsigned keycode = freeKeycode(d);
        if (keycode == 0) {
            if (reportedMissing_.insert(keysym).second)
                std::fprintf(stderr,
                             "ZEB_GMouse: the keyboard layout has no key for \"%s\" and no spare key code is free: "
                             "the key is skipped\n",
                             XKeysymToString(keysym) ? XKeysymToString(keysym) : "?");
            return false;
        }
        KeySym sym = keysym;
        XChangeKeyboardMapping(d, static_cast<int>(keycode), 1, &sym, 1);
        // Every client hears of the new mapping before the key arrives: the server orders the two.
        XSync(d, False);
        spare = std::ranges::find(spares_, keycode, &Spare::keycode);
        if (spare == spares_.end())
            spare = spares_.insert(spares_.end(), Spare{keycode, keysym, 0});
        spare->keysym = keysym;
    }
    spare->lastUse = ++uses_;
    spareHeld_[virtualKey] = spare->keycode;
    XTestFakeKeyEvent(d, spare->keycode, True, CurrentTime);
    XFlush(d);
    return !lost_;
}

bool XTestInputSynthesizer::key(const KeyStroke& stroke, bool down) {
    // The scan code is not needed here: the layout or the keysym picks the key.
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return false;
    if (const unsigned spare = spareHeld_[stroke.virtualKey]; spare != 0) {
        if (down)
            return true; // still held: a repeated press adds nothing
        spareHeld_[stroke.virtualKey] = 0;
        XTestFakeKeyEvent(d, spare, False, CurrentTime);
        XFlush(d);
        return !lost_;
    }
    const std::optional<KeyPlan> plan = planFor(d, stroke.virtualKey, stroke.extended);
    if (!plan)
        return false;
    if (plan->keycode == 0)
        return down && pressWithSpareKey(d, stroke.virtualKey, plan->spareKeysym);
    XTestFakeKeyEvent(d, plan->keycode, down ? True : False, CurrentTime);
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
