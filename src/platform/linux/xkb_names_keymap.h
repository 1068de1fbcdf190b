#pragma once

// A keymap compiled by xkbcommon from XKB names (the rules "evdev", model "pc105", a layout and its
// variant), as a Wayland compositor compiles the layout its desktop is configured with, and the characters
// of its layout keys in its first group. Reads xkeyboard-config's files; no display is needed.

#include "platform/linux/keyboard_layout.h"

#include <optional>
#include <string>

namespace zeb::platform {

// None when xkbcommon cannot compile the names (an unknown layout or variant); the reason in *why.
std::optional<KeymapSnapshot> keymapFromNames(const std::string& layout, const std::string& variant = {},
                                              std::string* why = nullptr);

} // namespace zeb::platform
