#include "platform/linux/x11_keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace zeb::platform {

namespace {

// X keycodes of an evdev keymap are the kernel's key numbers plus 8.
constexpr unsigned kEvdevOffset = 8;

} // namespace

bool X11KeymapWatch::watch(Display* display) {
    int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase_, &errorBase, &major, &minor)) {
        eventBase_ = -1;
        return false;
    }
    const unsigned long keymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, keymapEvents, keymapEvents);
    // Of the state, only the group: every modifier press would otherwise wake the owner.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    return true;
}

bool X11KeymapWatch::isChange(const XEvent& event) const {
    if (event.type == MappingNotify)
        return event.xmapping.request != MappingPointer;
    if (eventBase_ < 0 || event.type != eventBase_)
        return false;
    const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
    return any.xkb_type == XkbNewKeyboardNotify || any.xkb_type == XkbMapNotify || any.xkb_type == XkbStateNotify;
}

KeymapSnapshot X11KeymapWatch::read(Display* display) {
    KeymapSnapshot snapshot;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return snapshot;
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return snapshot;
    for (const std::uint16_t code : kLayoutKeyCodes) {
        const unsigned keycode = code + kEvdevOffset;
        if (keycode < xkb->min_key_code || keycode > xkb->max_key_code)
            continue;
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0)
            continue;
        // A key with fewer groups than the one in effect wraps it into its range, the keymaps' default.
        const int group = state.group < groups ? state.group : state.group % groups;
        const int width = XkbKeyGroupWidth(xkb, keycode, group);
        const auto level = [&](int l) -> Keysym {
            return l < width ? static_cast<Keysym>(XkbKeySymEntry(xkb, keycode, l, group)) : 0;
        };
        snapshot.setKey(code, level(0), level(1));
    }
    XkbFreeKeyboard(xkb, 0, True);
    return snapshot;
}

} // namespace zeb::platform
