// The session's layout for the uinput backend and the recording of the driver's own Wayland windows: where
// it is read (an X server's keymap, GNOME's input sources, KDE's kxkbrc), and the keys uinput then sends
// for the issue's German and French cases (what the session's keymap types for them).

#include "platform/api/virtual_keys.h"
#include "platform/linux/session_keyboard_layout.h"
#include "platform/linux/uinput_input_synthesizer.h"
#include "platform/linux/xkb_names_keymap.h"
#include "support/temp_dir.h"
#include "support/test_gsettings.h"

#include <X11/keysym.h>
#include <gio/gio.h>
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace zeb::platform {
namespace {

namespace vk = platform::vk;

TEST(DesktopLayoutSettingsTest, TheFirstConfiguredLayoutIsTaken) {
    struct Case {
        const char* text;
        std::optional<LayoutName> expected;
    };
    const Case gnome[] = {
        {"[('xkb', 'de')]", LayoutName{"de", ""}},
        {"[('xkb', 'fr+azerty'), ('xkb', 'us')]", LayoutName{"fr", "azerty"}},
        {"[('ibus', 'anthy'), ('xkb', 'jp')]", LayoutName{"jp", ""}},
        {"@a(ss) []", std::nullopt},
        {"[('xkb', '')]", std::nullopt},
        {"[('xkb', 'de", std::nullopt}, // cut off
    };
    for (const Case& c : gnome)
        EXPECT_EQ(layoutFromGnomeSources(c.text), c.expected) << c.text;
    const Case kde[] = {
        {"[Layout]\nLayoutList=de,us\nUse=true\nVariantList=nodeadkeys,\n", LayoutName{"de", "nodeadkeys"}},
        {"[Layout]\nDisplayNames=,\nLayoutList=fr\n", LayoutName{"fr", ""}},
        {"[Layout]\nLayoutList=de\nUse=false\n", std::nullopt}, // KDE leaves the layout to the system
        {"[Other]\nLayoutList=de\n[Layout]\nModel=pc105\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kde)
        EXPECT_EQ(layoutFromKxkbrc(c.text), c.expected) << c.text;
}

TEST(DesktopLayoutSettingsTest, WithoutAnXServerTheDesktopsLayoutIsUsedAndNamed) {
    ASSERT_EQ(test::useTestGSettings(), "");
    GSettings* sources = g_settings_new("org.gnome.desktop.input-sources");
    test::TempDir config;
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

    g_settings_set_value(sources, "sources", g_variant_new_parsed("[('xkb', 'fr'), ('xkb', 'de')]"));
    {
        SessionKeyboardLayout session({}, false);
        const std::string said = session.open();
        EXPECT_NE(said.find("French"), std::string::npos) << said;
        EXPECT_NE(said.find("GNOME"), std::string::npos) << said;
        EXPECT_EQ(session.current().virtualKeyFor(KEY_Q), 'A');
    }
    g_settings_reset(sources, "sources");
    std::ofstream(config / "kxkbrc") << "[Layout]\nLayoutList=de\nUse=true\n";
    {
        SessionKeyboardLayout session({}, false);
        const std::string said = session.open();
        EXPECT_NE(said.find("German"), std::string::npos) << said;
        EXPECT_NE(said.find("KDE"), std::string::npos) << said;
    }
    std::ofstream(config / "kxkbrc") << "[Layout]\nLayoutList=xx-unknown\n";
    {
        SessionKeyboardLayout session({}, false);
        const std::string said = session.open();
        EXPECT_NE(said.find("US assumed"), std::string::npos) << said;
        EXPECT_EQ(session.current().virtualKeyFor(KEY_Y), 'Y');
    }
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    g_object_unref(sources);
}

// What the uinput backend sends for a key under a layout, and what the session's keymap makes of it.
TEST(UinputLayoutKeysTest, TheIssuesKeysTypeWhatWindowsTypesOnGermanAndFrench) {
    struct Case {
        const char* layout;
        std::uint8_t code;
        Keysym expected;
    };
    const Case cases[] = {
        {"de", 'Y', XK_y},
        {"de", 'Z', XK_z},
        {"de", vk::Oem1, XK_udiaeresis},
        {"de", vk::Oem2, XK_numbersign},
        {"de", vk::OemPeriod, XK_period},
        {"de", vk::OemPlus, XK_plus},
        {"de", vk::Oem7, XK_adiaeresis},
        {"de", 'M', XK_m},
        {"de", '1', XK_1},
        {"fr", 'A', XK_a},
        {"fr", 'Q', XK_q},
        {"fr", 'W', XK_w},
        {"fr", 'Z', XK_z},
        {"fr", 'Y', XK_y},
        {"fr", 'M', XK_m},
        {"fr", '1', XK_ampersand},
        {"fr", vk::Oem1, XK_dollar},
        {"fr", vk::Oem2, XK_colon},
        {"fr", vk::OemPeriod, XK_semicolon},
        {"fr", vk::OemPlus, XK_equal},
        {"fr", vk::Oem7, XK_twosuperior},
    };
    for (const Case& c : cases) {
        const auto keymap = keymapFromNames(c.layout);
        ASSERT_TRUE(keymap.has_value());
        const KeyboardLayout layout(*keymap);
        const std::uint16_t sent = evdevKeyFor(c.code, false, &layout);
        EXPECT_EQ(keymap->keysym(sent, 0), c.expected) << c.layout << " code " << int{c.code} << " sent " << sent;
    }
    // Keys that mean the same on every layout keep their codes; no layout: the US places, as before.
    const auto fr = keymapFromNames("fr");
    ASSERT_TRUE(fr.has_value());
    const KeyboardLayout french(*fr);
    EXPECT_EQ(evdevKeyFor(vk::LControl, false, &french), KEY_LEFTCTRL);
    EXPECT_EQ(evdevKeyFor(vk::Control, true, &french), KEY_RIGHTCTRL);
    EXPECT_EQ(evdevKeyFor(vk::F1, false, &french), KEY_F1);
    EXPECT_EQ(evdevKeyFor('A', false, nullptr), KEY_A);
    EXPECT_EQ(evdevKeyFor(vk::OemMinus, false, &french), 0) << "AZERTY has no key with this code";
    // A character the layout has on no key is named, not replaced.
    auto lacking = keymapFromNames("de");
    ASSERT_TRUE(lacking.has_value());
    lacking->setKey(KEY_LEFTBRACE, XK_bracketleft, XK_udiaeresis);
    const KeyboardLayout withoutU(*lacking);
    Keysym missing = 0;
    EXPECT_EQ(evdevKeyFor(vk::Oem1, false, &withoutU, &missing), 0);
    EXPECT_EQ(missing, static_cast<Keysym>(XK_udiaeresis));
}

// The X server's keymap, followed: a layout set before and one switched after the start.
TEST(X11SessionKeyboardLayoutTest, TheServersKeymapIsReadAndFollowed) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("setxkbmap de"), 0);
    SessionKeyboardLayout session;
    const std::string said = session.open();
    EXPECT_NE(said.find("German"), std::string::npos) << said;
    EXPECT_NE(said.find("X server"), std::string::npos) << said;
    EXPECT_EQ(session.current().virtualKeyFor(KEY_Y), 'Z');
    ASSERT_EQ(std::system("setxkbmap fr"), 0);
    // The server's news travel on the connection: asked until they have come (normally at once).
    std::string table;
    for (int attempt = 0; attempt < 100 && table != "fr"; ++attempt) {
        const KeyboardLayout now = session.current();
        table = now.table() ? std::string(now.table()->name) : "";
        if (table != "fr")
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(table, "fr");
    EXPECT_EQ(session.current().virtualKeyFor(KEY_Q), 'A');
    std::system("setxkbmap us");
}

} // namespace
} // namespace zeb::platform
