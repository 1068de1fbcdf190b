// GNOME's mouse speed through real GSettings (memory backend, the desktop's schema compiled into a temp
// folder): the 1..20 scale on the key, and the user's own value back at the end.

#include "core/device/settings_writer.h"
#include "platform/linux/gsettings_pointer_settings.h"
#include "support/device_fixture.h"
#include "support/test_gsettings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace zeb::platform {
namespace {

// Every test starts from the key's schema default on the test backend, so no test sees a value
// another test left behind.
class GSettingsPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty text names why the test backend is not ready, and the assertion then ends
        // SetUp before any GSettings object exists.
        const std::string problem = test::useTestGSettings();
        ASSERT_EQ(problem, "");
        desktop_ = g_settings_new(kGnomeMouseSchema);
        g_settings_reset(desktop_, kGnomeMouseSpeedKey);
    }
    void TearDown() override {
        // The guard covers SetUp stopping at its assertion while desktop_ is still null.
        if (desktop_)
            g_object_unref(desktop_);
    }

    // The key as GNOME (and its settings panel) sees it.
    double desktopSpeed() { return g_settings_get_double(desktop_, kGnomeMouseSpeedKey); }
    void userSets(double value) { ASSERT_TRUE(g_settings_set_double(desktop_, kGnomeMouseSpeedKey, value)); }

    GSettings* desktop_ = nullptr;
};

TEST_F(GSettingsPointerTest, ScaleMapsOntoTheKeyWithTheNormalSpeedAtZero) {
    struct Case {
        int speed;
        double key;
    };
    // Two straight pieces meet at speed 10 = 0.0. Below it each step is 1/9 (4 gives -6/9 = -2/3),
    // and above it each step is 1/10 (16 gives 0.6). Speed 0 lies below the scale and is clamped
    // to -1.0, not refused.
    const Case cases[] = {{1, -1.0}, {4, -2.0 / 3}, {8, -2.0 / 9}, {10, 0.0},
                          {16, 0.6}, {18, 0.8},     {20, 1.0},     {0, -1.0} /* below the scale */};
    GSettingsPointerSettings pointer;
    for (const Case& c : cases) {
        ASSERT_TRUE(pointer.setPointerSpeed(c.speed)) << c.speed;
        EXPECT_DOUBLE_EQ(desktopSpeed(), c.key) << "speed " << c.speed;
    }
    for (int speed = 1; speed <= 20; ++speed) {
        pointer.setPointerSpeed(speed);
        EXPECT_EQ(pointer.pointerSpeed(), speed) << "read back";
    }
}

TEST_F(GSettingsPointerTest, ReadsTheUsersValueAsTheNearestSpeed) {
    userSets(0.26);
    GSettingsPointerSettings pointer;
    // 0.26 lies between 12 (0.2) and 13 (0.3) and is nearer 13.
    EXPECT_EQ(pointer.pointerSpeed(), 13);
    userSets(-0.5);
    // -0.5 is exactly midway between 5 (-5/9) and 6 (-4/9), and the tie must go to 5.
    EXPECT_EQ(pointer.pointerSpeed(), 5);
}

TEST_F(GSettingsPointerTest, EndPutsBackTheExactValueFromBeforeTheFirstChange) {
    userSets(0.37);
    GSettingsPointerSettings pointer;
    pointer.setPointerSpeed(16);
    pointer.setPointerSpeed(4);
    // 0.37 is no step of the scale, so only the double saved before the first set can give it
    // back. Speed 10 would have written 0.0.
    pointer.restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(desktopSpeed(), 0.37);
}

TEST_F(GSettingsPointerTest, EndWithoutAChangeLeavesTheUsersValue) {
    userSets(0.5);
    GSettingsPointerSettings pointer;
    ASSERT_EQ(pointer.pointerSpeed(), 15);
    // Nothing was set, so restore leaves 0.5 alone instead of writing speed 10.
    pointer.restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(desktopSpeed(), 0.5); // not the middle speed
}

TEST_F(GSettingsPointerTest, MissingSchemaOrKeyIsUnsupportedNotAnAbort) {
    for (auto [schema, key] :
         {std::pair{"org.example.not-installed", "speed"}, std::pair{kGnomeMouseSchema, "no-such-key"},
          std::pair{kGnomeMouseSchema, "left-handed"} /* not a number */}) {
        // There are three ways the key is unusable: the schema is not installed, the key is
        // missing, or the key is not a double. Each call must return instead of ending the
        // process.
        GSettingsPointerSettings pointer(schema, key);
        EXPECT_EQ(pointer.pointerSpeed(), std::nullopt) << schema << " " << key;
        EXPECT_FALSE(pointer.setPointerSpeed(12));
        pointer.restorePointerSpeed(10);
    }
    EXPECT_DOUBLE_EQ(desktopSpeed(), 0.0);
}

// The full settings write of a profile sets GNOME's speed; the end gives the user's value back.
class GSettingsSettingsWriteTest : public test::DeviceFixture {
protected:
    void SetUp() override {
        const std::string problem = test::useTestGSettings();
        ASSERT_EQ(problem, "");
        desktop_ = g_settings_new(kGnomeMouseSchema);
        // -0.125 is no step of the scale, so the last check proves the exact double came back
        // rather than a nearest speed.
        ASSERT_TRUE(g_settings_set_double(desktop_, kGnomeMouseSpeedKey, -0.125));
    }
    void TearDown() override { g_object_unref(desktop_); }

    GSettings* desktop_ = nullptr;
    // It is declared before gnomeWriter, so it is already constructed when the writer's
    // initialiser receives it.
    GSettingsPointerSettings gnome;
    SettingsWriter gnomeWriter{state, config, link, gnome, window, promptBlink};
};

TEST_F(GSettingsSettingsWriteTest, ApplyTwiceThenEndRestoresTheDesktop) {
    discover();
    setProfile([](ProfileSettings& s) { s.pointerSpeed = 8; }); // table value 16
    gnomeWriter.WriteAllSettings();
    EXPECT_DOUBLE_EQ(g_settings_get_double(desktop_, kGnomeMouseSpeedKey), 0.6);
    setProfile([](ProfileSettings& s) { s.pointerSpeed = 0; }); // table value 1
    gnomeWriter.WriteAllSettings();
    EXPECT_DOUBLE_EQ(g_settings_get_double(desktop_, kGnomeMouseSpeedKey), -1.0);
    gnome.restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(g_settings_get_double(desktop_, kGnomeMouseSpeedKey), -0.125);
}

} // namespace
} // namespace zeb::platform
