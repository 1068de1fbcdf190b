// Profiles as named values for scripts: what a KEY=VALUE sets, what is refused (and that a refusal leaves
// the profile alone), the checks a whole profile must pass, and the function names.

#include "core/settings/profile_fields.h"
#include "core/ui/cell_ids.h"

#include "core/settings/app_state.h"
#include "core/settings/profile_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zeb {
namespace {

// The profile setFactoryValues gives a fresh AppState. It is built anew on each call, so it serves
// as an untouched reference after a test changes its own copy.
ProfileValues factoryProfile() {
    AppState state;
    setFactoryValues(state);
    return state.settings.values();
}

// Turns profileFields into a map keyed by file key, so a test can override one entry and compare
// whole profiles.
std::map<std::string, std::int32_t> fieldMap(const ProfileValues& values) {
    std::map<std::string, std::int32_t> map;
    for (const auto& [key, value] : profileFields(values))
        map.emplace(key, value);
    return map;
}

// A script's key and text, the file key that must change (for example "k2" changes "K2"), and the
// number it must store.
struct Accepted {
    const char* key;
    const char* text;
    const char* field; // the file key that changes
    std::int32_t stored;
};

class AcceptedFieldTest : public ::testing::TestWithParam<Accepted> {};

// Only the named field may differ. The expected map is the factory map with that one entry
// overridden, so any side change to another field fails.
TEST_P(AcceptedFieldTest, SetsTheStoredValue) {
    const Accepted& c = GetParam();
    ProfileValues values = factoryProfile();
    ASSERT_EQ(setProfileField(values, c.key, c.text), std::nullopt);
    auto expected = fieldMap(factoryProfile());
    expected[c.field] = c.stored;
    EXPECT_EQ(fieldMap(values), expected);
}

// The rows show the accepted forms: function names in any case ("copy" or "COPY" to 31), "macro12"
// to 52, a raw code (26), a DPI figure (2400 to step 4), and on/off to 1/0. Upper bounds such as
// FIRE_TIME 300 and DPI_SPEED 9 are included.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedFieldTest,
    ::testing::Values(Accepted{"K2", "copy", "K2", 31}, Accepted{"k2", "COPY", "K2", 31},
                      Accepted{"K7", "macro12", "K7", 52}, Accepted{"K3", "26", "K3", 26},
                      Accepted{"DPI_SET2", "2400", "DPI_SET2", 4}, Accepted{"dpi_set3", "0", "DPI_SET3", 0},
                      Accepted{"DPI_SET_EN4", "off", "DPI_SET_EN4", 0},
                      Accepted{"WHEEL_STATUS", "on", "WHEEL_STATUS", 1}, Accepted{"MACRO_MODE2", "1", "MACRO_MODE2", 1},
                      Accepted{"DPI_LEVEL", "2", "DPI_LEVEL", 2}, Accepted{"LED_STATUS", "3", "LED_STATUS", 3},
                      Accepted{"DPI_SPEED", "9", "DPI_SPEED", 9}, Accepted{"WHEEL_SPEED", "0", "WHEEL_SPEED", 0},
                      Accepted{"FIRE_TIME", "300", "FIRE_TIME", 300}));

TEST(ProfileFieldTest, ADpiFigureAlsoSetsTheValueCellTheWindowShows) {
    ProfileValues values = factoryProfile();
    // The figure 2000 is stored as step 3, and the window's value cell for level 3 is derived from
    // that step.
    ASSERT_EQ(setProfileField(values, "DPI_SET3", "2000"), std::nullopt);
    EXPECT_EQ(values.dpiValue[3], 3);
    EXPECT_EQ(values.dpiValueCell[3], main_cells::dpiValueCell(3, 3));
}

struct Refused {
    const char* key;
    const char* text;
    const char* reason; // part of the message
};

class RefusedFieldTest : public ::testing::TestWithParam<Refused> {};

// A refused field must give a message containing the row's reason and leave the values equal to a
// fresh factory profile.
TEST_P(RefusedFieldTest, NamesTheProblemAndChangesNothing) {
    const Refused& c = GetParam();
    ProfileValues values = factoryProfile();
    const auto error = setProfileField(values, c.key, c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    EXPECT_EQ(values, factoryProfile());
}

// Refusals cover unknown names and keys, macro numbers outside 1–12, codes the pop-up does not
// offer, values past a range, text after digits, an empty text, and a number too large to read
// ("not a number" rather than "out of range").
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFieldTest,
    ::testing::Values(Refused{"K1", "foo", "unknown button function \"foo\""}, Refused{"K8", "1", "unknown key"},
                      Refused{"K1", "macro13", "unknown button function"}, Refused{"K1", "macro0", "unknown"},
                      Refused{"K4", "7", "K4=7 is not a button function"}, Refused{"K4", "53", "not a button function"},
                      // 260 would keep its low 8 bits (4) in the byte field: refused, not wrapped.
                      Refused{"DPI_SET1", "7", "DPI_SET1=7 is out of range (0 to 4)"},
                      Refused{"DPI_SET1", "260", "out of range"}, Refused{"DPI_SET1", "1601", "out of range"},
                      Refused{"FIRE_TIME", "301", "out of range"}, Refused{"FIRE_TIME", "-1", "out of range"},
                      Refused{"FIRE_TIME", "12abc", "FIRE_TIME=12abc is not a number"},
                      Refused{"DPI_SPEED", "10", "out of range"}, Refused{"WHEEL_SPEED", "256", "out of range"},
                      Refused{"DPI_LEVEL", "4", "out of range"}, Refused{"LED_STATUS", "4", "out of range"},
                      Refused{"WHEEL_STATUS", "2", "out of range"}, Refused{"DPI_SET_EN1", "", "not a number"},
                      Refused{"DPI_LEVEL", "99999999999", "not a number"}));

struct WholeProfileCase {
    const char* name;
    void (*change)(ProfileValues&); // as a hand-edited file or a sequence of edits leaves it
    const char* problem;            // nullptr: accepted
};

class CheckProfileTest : public ::testing::TestWithParam<WholeProfileCase> {};

// When accepted, both checks give nothing. When refused, checkProfileToSend gives the same message
// behind its fixed prefix, so a caller sees why the send was stopped.
TEST_P(CheckProfileTest, RefusesWhatTheWindowNeverWrites) {
    const WholeProfileCase& c = GetParam();
    ProfileValues values = factoryProfile();
    c.change(values);
    const auto problem = checkProfileValues(values);
    if (!c.problem) {
        EXPECT_EQ(problem, std::nullopt);
        EXPECT_EQ(checkProfileToSend(values), std::nullopt);
        return;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    EXPECT_EQ(checkProfileToSend(values), "the stored profile is not sent to the mouse: " + *problem);
}

// Whole-profile rules shown here: some button must hold code 1, the left click, and every code
// must be offered or 0. Disabled DPI levels, even all of them, and macro codes whose macro may be
// missing pass.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckProfileTest,
    ::testing::Values(WholeProfileCase{"Factory", [](ProfileValues&) {}, nullptr},
                      WholeProfileCase{"NoLeftClick", [](ProfileValues& v) { v.buttonFunction[1] = 31; },
                                       "no button has the left click"},
                      WholeProfileCase{"LeftClickMoved",
                                       [](ProfileValues& v) {
                                           // Button 1 loses the left click and button 7 gets it,
                                           // so the profile still has one and passes.
                                           v.buttonFunction[1] = 31;
                                           v.buttonFunction[7] = 1;
                                       },
                                       nullptr},
                      // A macro function does nothing on the computer while its macro is missing; the profile is sound.
                      WholeProfileCase{"AnyMacro", [](ProfileValues& v) { v.buttonFunction[4] = 52; }, nullptr},
                      WholeProfileCase{"SubListHeading", [](ProfileValues& v) { v.buttonFunction[4] = 7; },
                                       "K4=7 is not a button function"},
                      WholeProfileCase{"NotOffered", [](ProfileValues& v) { v.buttonFunction[4] = 20; },
                                       "not a button function"},
                      WholeProfileCase{"BeyondTheMacros", [](ProfileValues& v) { v.buttonFunction[4] = 53; },
                                       "not a button function"},
                      WholeProfileCase{"NoFunction", [](ProfileValues& v) { v.buttonFunction[4] = 0; }, nullptr},
                      WholeProfileCase{"NoFunctionAnywhere", [](ProfileValues& v) { v.buttonFunction.fill(0); },
                                       "no button has the left click"},
                      WholeProfileCase{"ActiveLevelDisabled", [](ProfileValues& v) { v.dpiEnabled[1] = 0; }, nullptr},
                      WholeProfileCase{"EveryLevelDisabled", [](ProfileValues& v) { v.dpiEnabled.fill(0); }, nullptr},
                      WholeProfileCase{"LevelMovedOffTheDisabled",
                                       [](ProfileValues& v) {
                                           v.dpiEnabled[1] = 0;
                                           v.dpiLevel = 1;
                                       },
                                       nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckProfileTest, ValuesOnlyAHandEditedFileHoldsAreRefused) {
    // The file's load keeps numbers the editors never make; an import or an apply must not pass them on.
    ProfileValues values = factoryProfile();
    values.fireTime = -5;
    // value_or("") turns an accepted profile into an empty message, and find then fails the check.
    // The key named must be the field at fault.
    EXPECT_NE(checkProfileValues(values).value_or("").find("FIRE_TIME"), std::string::npos);
    values = factoryProfile();
    values.dpiLevel = 7;
    EXPECT_NE(checkProfileValues(values).value_or("").find("DPI_LEVEL"), std::string::npos);
    values = factoryProfile();
    values.dpiEnabled[2] = 5;
    EXPECT_NE(checkProfileValues(values).value_or("").find("DPI_SET_EN2"), std::string::npos);
}

// A script changes a stored profile: only the change is judged, never what was stored before it.
struct ChangeCase {
    const char* name;
    void (*stored)(ProfileValues&); // the profile as config.ini holds it
    std::vector<std::pair<std::string, std::string>> change;
    const char* problem; // nullptr: taken
};

class ProfileChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// Five macros exist for every case. A refused change must leave the profile as stored; a taken one
// must equal the stored profile with each pair applied by setProfileField, in order.
TEST_P(ProfileChangeTest, JudgesTheChangeNotTheStoredProfile) {
    const ChangeCase& c = GetParam();
    ProfileValues stored = factoryProfile();
    c.stored(stored);
    ProfileValues values = stored;
    // 5 is the number of macros, which decides whether a "macroN" text names an existing macro.
    const auto problem = applyProfileFields(values, c.change, 5);
    if (c.problem) {
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_EQ(values, stored) << "a refused change changes nothing";
        return;
    }
    ASSERT_EQ(problem, std::nullopt);
    // Exactly the named keys changed, each to what setProfileField makes of it.
    ProfileValues expected = stored;
    for (const auto& [key, text] : c.change)
        ASSERT_EQ(setProfileField(expected, key, text), std::nullopt) << key;
    EXPECT_EQ(values, expected);
}

void disabledCurrentLevel(ProfileValues& v) {
    v.dpiEnabled[1] = 0;
}
void missingMacro(ProfileValues& v) {
    // Code 49 is macro9 (macro12 is 52), a macro the set of five lacks.
    v.buttonFunction[3] = 49; // macro9, of a set that has five
}
void noFunctions(ProfileValues& v) {
    v.buttonFunction.fill(0); // a section config.ini does not have
    v.dpiEnabled.fill(0);
}
void handEdited(ProfileValues& v) {
    v.fireTime = -5;
    v.dpiLevel = 6;
}

// Faults already stored pass while the change does not touch them. Giving K3 its macro9 again
// passes, but assigning macro9 to K4 is refused. Taking the last left click away is refused unless
// the same call gives it to another button. A hand-edited value is judged only once the change
// sets it.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileChangeTest,
    ::testing::Values(
        ChangeCase{"DisabledLevelStored", disabledCurrentLevel, {{"FIRE_TIME", "250"}}, nullptr},
        ChangeCase{"DisabledLevelEnabled", disabledCurrentLevel, {{"DPI_SET_EN1", "on"}}, nullptr},
        ChangeCase{"CurrentLevelDisabled", [](ProfileValues&) {}, {{"DPI_SET_EN1", "off"}}, nullptr},
        ChangeCase{"MissingMacroStored", missingMacro, {{"FIRE_TIME", "250"}}, nullptr},
        ChangeCase{"MissingMacroSetAgain", missingMacro, {{"K3", "macro9"}}, nullptr},
        ChangeCase{"MissingMacroReplaced", missingMacro, {{"K3", "macro2"}}, nullptr},
        ChangeCase{"MissingMacroAssigned", missingMacro, {{"K4", "macro9"}}, "K4: there is no macro9 (5 macros)"},
        ChangeCase{"NoFunctionAssigned", [](ProfileValues&) {}, {{"K4", "0"}}, nullptr},
        ChangeCase{"NoLeftClickStored", noFunctions, {{"FIRE_TIME", "10"}}, nullptr},
        ChangeCase{"NoLeftClickGiven", noFunctions, {{"K2", "left-click"}}, nullptr},
        ChangeCase{"LastLeftClickTaken", [](ProfileValues&) {}, {{"K1", "copy"}}, "no button has the left click"},
        ChangeCase{"LastLeftClickCleared", [](ProfileValues&) {}, {{"K1", "0"}}, "no button has the left click"},
        ChangeCase{"LeftClickMovedInOneCall", [](ProfileValues&) {}, {{"K1", "copy"}, {"K7", "left-click"}}, nullptr},
        ChangeCase{"HandEditedValuesStored", handEdited, {{"K2", "copy"}}, nullptr},
        ChangeCase{"HandEditedValueFixed", handEdited, {{"FIRE_TIME", "40"}, {"DPI_LEVEL", "0"}}, nullptr},
        ChangeCase{"OutOfRangeGiven", handEdited, {{"FIRE_TIME", "301"}}, "FIRE_TIME=301 is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyProfileFieldsTest, AllOrNothing) {
    const std::vector<std::pair<std::string, std::string>> good{{"K2", "paste"}, {"FIRE_TIME", "120"}};
    ProfileValues values = factoryProfile();
    // With 0 macros the call still takes function names; "paste" is stored as code 32.
    ASSERT_EQ(applyProfileFields(values, good, 0), std::nullopt);
    EXPECT_EQ(values.buttonFunction[2], 32);
    EXPECT_EQ(values.fireTime, 120);

    // One bad field, or a whole that fails the checks, leaves every field as it was; the checks of the whole
    // come after all fields, so moving the level off a level disabled in the same call passes.
    const std::vector<std::pair<std::string, std::string>> badField{{"K2", "copy"}, {"DPI_SET1", "7"}};
    // "undo" on K1 removes the only left click, so only the check of the whole refuses this call,
    // after every field was set.
    const std::vector<std::pair<std::string, std::string>> badWhole{{"K2", "copy"}, {"K1", "undo"}};
    const ProfileValues before = values;
    EXPECT_TRUE(applyProfileFields(values, badField, 0).has_value());
    EXPECT_EQ(values, before);
    EXPECT_TRUE(applyProfileFields(values, badWhole, 0).has_value());
    EXPECT_EQ(values, before);
    // The current level is disabled and moved to level 2 in one call. This passes because the
    // whole is judged only after both fields are set.
    const std::vector<std::pair<std::string, std::string>> moved{{"DPI_SET_EN1", "off"}, {"DPI_LEVEL", "2"}};
    EXPECT_EQ(applyProfileFields(values, moved, 0), std::nullopt);
    EXPECT_EQ(values.dpiLevel, 2);
}

TEST(ProfileFieldsTest, TheFieldsRoundTripInFileOrder) {
    ProfileValues values = factoryProfile();
    ASSERT_EQ(
        applyProfileFields(
            values,
            std::vector<std::pair<std::string, std::string>>{
                {"K3", "mute"}, {"DPI_SET4", "3"}, {"DPI_SET_EN2", "0"}, {"LED_STATUS", "2"}, {"FIRE_TIME", "77"}},
            0),
        std::nullopt);
    // There must be one field per key, in the order of kProfileKeys, which is the file's order.
    const std::vector<ProfileField> fields = profileFields(values);
    ASSERT_EQ(fields.size(), kProfileFieldCount);
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(std::u16string(fields[i].first.begin(), fields[i].first.end()), kProfileKeys[i].name);
    // profileFromFields must rebuild exactly the values the fields came from.
    EXPECT_EQ(profileFromFields(fields), values);

    std::vector<ProfileField> missing(fields.begin(), fields.end() - 1);
    // A list lacking any key gives no profile rather than one partly filled with defaults.
    EXPECT_EQ(profileFromFields(missing), std::nullopt);
}

TEST(FunctionNameTest, EveryNamedCodeParsesBackAndOnlyOfferedCodesHaveNames) {
    int named = 0;
    // Codes without a script name give an empty string and are skipped; every named one must parse
    // back to itself and pass the whole-profile check when put on button 4.
    for (ButtonFunctionCode code = -1; code <= 60; ++code) {
        const std::string name = functionScriptName(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(parseFunction(name), code) << name;
        // A named code is one a pop-up list offers, so a profile with it passes the checks.
        ProfileValues values = factoryProfile();
        values.buttonFunction[4] = code;
        EXPECT_EQ(checkProfileValues(values), std::nullopt) << name;
    }
    // Rows of the lists: 6 + 9 + 6 + 10 + 12 macros.
    EXPECT_EQ(named, 43);
    // Parsing ignores letter case, but the hyphen is part of the name: "left click" with a blank
    // is unknown.
    EXPECT_EQ(parseFunction("Left-Click"), 1);
    EXPECT_EQ(parseFunction("left click"), std::nullopt);
}

} // namespace
} // namespace zeb
