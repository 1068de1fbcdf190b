#include "platform/linux/xkb_names_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace zeb::platform {

namespace {

// evdev codes are X keycodes less 8, in xkbcommon as in the X server.
constexpr std::uint32_t kEvdevOffset = 8;

struct ContextFree {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

Keysym firstKeysym(xkb_keymap* keymap, std::uint16_t evdevCode, xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap, evdevCode + kEvdevOffset, 0, level, &syms);
    return n > 0 ? syms[0] : 0;
}

} // namespace

std::optional<KeymapSnapshot> keymapFromNames(const std::string& layout, const std::string& variant, std::string* why) {
    const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) {
        if (why)
            *why = "xkbcommon cannot start";
        return std::nullopt;
    }
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
    const std::unique_ptr<xkb_keymap, KeymapFree> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        if (why)
            *why = "no keymap for the layout \"" + layout + (variant.empty() ? "" : "(" + variant + ")") + "\"";
        return std::nullopt;
    }
    KeymapSnapshot snapshot;
    for (const std::uint16_t code : kLayoutKeyCodes)
        snapshot.setKey(code, firstKeysym(keymap.get(), code, 0), firstKeysym(keymap.get(), code, 1));
    return snapshot;
}

} // namespace zeb::platform
