/*
 * Works out which keyboard layout the session types with. It prefers the live X server keymap,
 * watched through XKB. Failing that, it uses the first XKB source in GNOME's input-sources
 * settings or the first entry of KDE's kxkbrc, and US otherwise. open() does this once under
 * mutex_ and returns a description. current() opens lazily, drains pending X events, and re-reads
 * the keymap when one signalled a change. lost_, set from the connection-lost callback, stops
 * every further use of the display.
 */
#include "platform/linux/session_keyboard_layout.h"

#include "platform/linux/x11_display_loss.h"
#include "platform/linux/xkb_names_keymap.h"

#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zeb::platform {

namespace {

// Strips spaces, tabs and carriage returns from both ends; a blank string gives an empty one.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// "de, us" gives "de"; text without a comma is taken whole.
std::string firstOfList(const std::string& list) {
    return trimmed(list.substr(0, list.find(',')));
}

// None when the schema is not installed or lacks the "sources" key; otherwise the value printed as
// GVariant text, which layoutFromGnomeSources searches.
std::optional<std::string> gnomeSourcesText() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default(); // not ours: no unref
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.input-sources", TRUE) : nullptr;
    if (!schema)
        return std::nullopt;
    const bool hasKey = g_settings_schema_has_key(schema, "sources");
    GSettings* settings = hasKey ? g_settings_new_full(schema, nullptr, nullptr) : nullptr;
    g_settings_schema_unref(schema);
    if (!settings)
        return std::nullopt;
    GVariant* value = g_settings_get_value(settings, "sources");
    gchar* text = g_variant_print(value, FALSE);
    std::string result = text ? text : "";
    g_free(text);
    g_variant_unref(value);
    g_object_unref(settings);
    return result;
}

// XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME/.config is used. None
// when neither is absolute or the file cannot be opened.
std::optional<std::string> kxkbrcText() {
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folder = std::string(home) + "/.config";
    else
        return std::nullopt;
    std::ifstream file(folder + "/kxkbrc");
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Takes only the first xkb source. "de+nodeadkeys" gives layout de, variant nodeadkeys; "de" gives
// an empty variant; an id starting with '+' has no layout and gives none.
std::optional<LayoutName> layoutFromGnomeSources(const std::string& sourcesText) {
    static const std::string kXkbSource = "('xkb', '";
    const auto at = sourcesText.find(kXkbSource);
    if (at == std::string::npos)
        return std::nullopt;
    const auto from = at + kXkbSource.size();
    const auto to = sourcesText.find('\'', from);
    if (to == std::string::npos)
        return std::nullopt;
    const std::string id = sourcesText.substr(from, to - from); // "de" or "de+nodeadkeys"
    const auto plus = id.find('+');
    LayoutName name{id.substr(0, plus), plus == std::string::npos ? "" : id.substr(plus + 1)};
    if (name.layout.empty())
        return std::nullopt;
    return name;
}

// Only keys under [Layout] count, and a later line wins over an earlier one with the same key. The
// first layout is paired with the first variant.
std::optional<LayoutName> layoutFromKxkbrc(const std::string& fileText) {
    std::istringstream lines(fileText);
    std::string section;
    std::string layouts, variants, use;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            section = line;
            continue;
        }
        if (section != "[Layout]")
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "LayoutList")
            layouts = value;
        else if (key == "VariantList")
            variants = value;
        else if (key == "Use")
            use = value;
    }
    // Use=false: KDE leaves the layout to the system; its list is not in effect.
    if (use == "false")
        return std::nullopt;
    LayoutName name{firstOfList(layouts), firstOfList(variants)};
    if (name.layout.empty())
        return std::nullopt;
    return name;
}

SessionKeyboardLayout::~SessionKeyboardLayout() {
    // A lost connection stays open: closing it would only raise the I/O error again.
    if (display_ && !lost_)
        XCloseDisplay(display_);
}

// Registered with the display in open(); it marks the connection lost so that no later call uses
// display_ again.
void SessionKeyboardLayout::onConnectionLost(Display*, void* self) {
    static_cast<SessionKeyboardLayout*>(self)->lost_ = true;
}

// KDE is read only when GNOME yields no name. A name without a known keymap falls back to US, and
// an empty KeyboardLayout is used if even US cannot be built.
void SessionKeyboardLayout::readDesktopLayout() {
    std::optional<LayoutName> name;
    std::string where;
    if (const auto gnome = gnomeSourcesText(); gnome && (name = layoutFromGnomeSources(*gnome)))
        where = "GNOME's input sources";
    else if (const auto kde = kxkbrcText(); kde && (name = layoutFromKxkbrc(*kde)))
        where = "KDE's keyboard settings";
    if (name) {
        if (const auto keymap = keymapFromNames(name->layout, name->variant)) {
            layout_ = KeyboardLayout(*keymap);
            source_ = where + " (" + name->layout + (name->variant.empty() ? "" : "+" + name->variant) + ")";
            return;
        }
    }
    const auto us = keymapFromNames("us");
    layout_ = us ? KeyboardLayout(*us) : KeyboardLayout();
    source_ = name ? where + " name an unknown layout \"" + name->layout + "\"; US assumed"
                   : "no keyboard layout found in the session; US assumed";
}

// Only the first call does any work; later calls just describe the layout already chosen. The
// display is tried only when useDisplay_ is set.
std::string SessionKeyboardLayout::open() {
    std::scoped_lock lock(mutex_);
    if (!opened_) {
        opened_ = true;
        if (useDisplay_)
            display_ = openSurvivingDisplay(displayName_.c_str(), &SessionKeyboardLayout::onConnectionLost, this);
        if (display_ && !watch_.watch(display_)) {
            XCloseDisplay(display_); // a server without XKB tells nothing of layouts
            display_ = nullptr;
        }
        if (display_) {
            layout_ = KeyboardLayout(X11KeymapWatch::read(display_));
            stale_ = false;
            source_ = "the X server's keymap";
        } else {
            readDesktopLayout();
        }
    }
    return "keys are typed for the layout " + layout_.describe() + ", read from " + source_;
}

KeyboardLayout SessionKeyboardLayout::current() {
    std::unique_lock lock(mutex_);
    // open() takes mutex_ itself, so the lock is released around the call.
    if (!opened_) {
        lock.unlock();
        open();
        lock.lock();
    }
    if (!display_ || lost_)
        return layout_;
    // Every pending event is drained, and lost_ is tested before each call. Several changes then
    // cost a single keymap read below.
    while (!lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (watch_.isChange(event))
            stale_ = true;
    }
    if (stale_ && !lost_) {
        stale_ = false;
        layout_ = KeyboardLayout(X11KeymapWatch::read(display_));
    }
    return layout_;
}

} // namespace zeb::platform
