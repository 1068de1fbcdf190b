// The layout reader: field splitting of a value, the four loaders on real files in both languages, the
// two messages and the close routine.

#include "core/skin/layout_loader.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

using test::writeBytes;

// One expected split: the six fields and whether the value had more than six commas.
struct SplitCase {
    const char16_t* value;
    LayoutFields fields;
    bool tooManyCommas;
};

// A value without a comma becomes field 0 whole; otherwise only comma-terminated fields are taken,
// up to six, blanks kept. Text after the sixth comma is dropped silently, but a seventh comma sets
// tooManyCommas: "a,b,c,d,e,f,tail" passes, "a,b,c,d,e,f,g," does not.
TEST(SplitLayoutValueTest, FieldRules) {
    const SplitCase cases[] = {
        {u"btn,10,20,30,40,A,", {u"btn", u"10", u"20", u"30", u"40", u"A"}, false},
        // The last field counts only with its comma.
        {u"btn,10,20,30,40,A", {u"btn", u"10", u"20", u"30", u"40", u""}, false},
        // Fewer fields: the ones after the last comma-terminated field stay empty, field 0 is not repeated.
        {u"btn,10,20", {u"btn", u"10", u"", u"", u"", u""}, false},
        {u"Left Button", {u"Left Button", u"", u"", u"", u"", u""}, false},
        {u" a , b ,", {u" a ", u" b ", u"", u"", u"", u""}, false},
        {u",", {u"", u"", u"", u"", u"", u""}, false},
        {u"", {u"", u"", u"", u"", u"", u""}, false},
        {u"a,b,c,d,e,f,tail", {u"a", u"b", u"c", u"d", u"e", u"f"}, false},
        {u"a,b,c,d,e,f,g,", {u"a", u"b", u"c", u"d", u"e", u"f"}, true},
        {u"a,b,c,d,e,f,,,,,", {u"a", u"b", u"c", u"d", u"e", u"f"}, true},
        {u",,,,,,", {u"", u"", u"", u"", u"", u""}, false},
    };
    for (const SplitCase& c : cases) {
        const SplitLayoutValue split = splitLayoutValue(c.value);
        EXPECT_EQ(split.fields, c.fields)
            << std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value));
        EXPECT_EQ(split.tooManyCommas, c.tooManyCommas);
    }
}

// Builds the bytes of a UTF-16LE file: the FF FE byte order mark, then each code unit low byte
// first.
std::string utf16LeWithBom(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Each test gets a fresh skins folder with both language subfolders and starts in English
// (language 1); the sinks record each message and close the loader asks for.
class SkinLayoutLoaderTest : public ::testing::Test {
protected:
    SkinLayoutLoaderTest() {
        state.skinsDir = dir.path();
        state.language = 1;
        std::filesystem::create_directories(dir / "INI_EN");
        std::filesystem::create_directories(dir / "INI_CN");
    }
    void put(std::string_view relative, const std::string& bytes) { writeBytes(dir.path() / relative, bytes); }

    test::TempDir dir;
    AppState state;
    SkinLayout layout;
    platform::PrivateProfile ini;
    test::RecordingMessageSink messages;
    test::RecordingCloseSink close;
    // Declared after the members it is given, so they are constructed before it.
    SkinLayoutLoader loader{ini, state, layout, messages, close};
};

// Numbers are read from their leading sign and digits, blanks before them skipped: " +5x" gives 5,
// "abc" 0, "12px" 12. Key 1 lacks the comma after its text, so the text is empty. A cell's rect is
// x, y, x + width, y + height: 10,20,30,40 gives 10,20,40,60.
TEST_F(SkinLayoutLoaderTest, MainLayoutCellsAndFunctionNames) {
    put("INI_EN/skin_main_en.ini", "[BUTTONPOS]\r\n"
                                   "0=logo,10,20,30,40,A,\r\n"
                                   "1=status,10,20,30,40,A\r\n"
                                   "25=fn1, +5x,-7,abc,12px,Left Button,\r\n"
                                   "99=last,1,2,3,4,  spaced  text ,\r\n"
                                   "[FUN_STRING]\r\n"
                                   "1=Left Button\r\n"
                                   "6=DPI Cycle,unused,\r\n"
                                   "54=Last\r\n"
                                   "55=Beyond\r\n");
    // A well-formed file raises no message and no close.
    loader.LoadMainLayout();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(close.closes, 0);

    const LayoutCell& c0 = layout.mainCells[0];
    EXPECT_EQ(c0, (LayoutCell{10, 20, 30, 40, u"A"}));
    EXPECT_EQ(c0.rect(), (LayoutRect{10, 20, 40, 60}));
    EXPECT_EQ(layout.mainCells[1], (LayoutCell{10, 20, 30, 40, u""}));
    EXPECT_EQ(layout.mainCells[25], (LayoutCell{5, -7, 0, 12, u"Left Button"}));
    EXPECT_EQ(layout.mainCells[99].text, u"  spaced  text ");
    EXPECT_EQ(layout.mainCells[50], LayoutCell{}); // absent key: zero and never hit
    EXPECT_FALSE(layout.mainCells[50].contains(0, 0));

    // Function names take field 0 of [FUN_STRING] keys 1 to 54; key 0, key 55 and absent keys give
    // empty text.
    EXPECT_EQ(layout.functionNames.functionName(1), u"Left Button");
    EXPECT_EQ(layout.functionNames.functionName(6), u"DPI Cycle");
    EXPECT_EQ(layout.functionNames.functionName(54), u"Last");
    EXPECT_EQ(layout.functionNames.functionName(2), u"");
    EXPECT_EQ(layout.functionNames.functionName(55), u"");
    EXPECT_EQ(layout.functionNames.functionName(0), u"");
}

// [EDIT] keys 3 and 4 and [MACRODISPLAY] keys 1 and 2 become the repeat-count, macro-name,
// macro-list and event-list rectangles, each as x, y, x + width, y + height.
TEST_F(SkinLayoutLoaderTest, AdvancedLayoutControlRectangles) {
    put("INI_EN/skin_advance_en.ini", "[BUTTONPOS]\r\n45=fire,1,2,3,4,ms,\r\n"
                                      "[EDIT]\r\n1=x,9,9,9,9,\r\n3=rep,100,200,50,20,\r\n4=name,10,20,30,40,\r\n"
                                      "[MACRODISPLAY]\r\n1=list,5,6,7,8,\r\n2=events,300,100,200,250,\r\n");
    loader.LoadAdvancedLayout();
    EXPECT_TRUE(messages.messages().empty());
    const ControlRects& r = layout.controlRects;
    EXPECT_EQ(r.repeatCountEdit, (LayoutRect{100, 200, 150, 220}));
    EXPECT_EQ(r.macroNameEdit, (LayoutRect{10, 20, 40, 60}));
    EXPECT_EQ(r.macroList, (LayoutRect{5, 6, 12, 14}));
    EXPECT_EQ(r.eventList, (LayoutRect{300, 100, 500, 350}));
    EXPECT_EQ(layout.advancedCells[45], (LayoutCell{1, 2, 3, 4, u"ms"}));
}

// The Chinese file is UTF-16LE with a byte order mark; loading it after a language switch clears
// cells it does not name, such as 12.
TEST_F(SkinLayoutLoaderTest, ReloadAfterLanguageSwitchReplacesEveryCell) {
    put("INI_EN/skin_color_en.ini", "[BUTTONPOS]\r\n0=m0,1,1,10,10,Breathing,\r\n12=x,5,5,5,5,Extra,\r\n");
    put("INI_CN/skin_color.ini", utf16LeWithBom(u"[BUTTONPOS]\r\n0=m0,2,2,20,20,呼吸灯,\r\n"));
    loader.LoadColorLayout();
    EXPECT_EQ(layout.lightingCells[12].text, u"Extra");

    state.language = 0;
    loader.LoadColorLayout();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(layout.lightingCells[0], (LayoutCell{2, 2, 20, 20, u"呼吸灯"}));
    EXPECT_EQ(layout.lightingCells[12], LayoutCell{});
}

// A missing file sends one message and one close per load call, however many sections the load
// reads, and leaves the cells empty.
TEST_F(SkinLayoutLoaderTest, MissingFileIsReportedOncePerLoadAndClosesTheDriver) {
    put("INI_EN/LBWarning_en.ini", "[BUTTONPOS]\r\n0=ok,1,2,3,4,Go on,\r\n");
    loader.LoadWarningLayout();
    ASSERT_EQ(layout.warningCells[0].text, u"Go on");

    state.language = 0; // no Chinese files at all
    loader.LoadWarningLayout();
    loader.LoadMainLayout(); // two sections, still one message
    EXPECT_EQ(messages.messages(), (std::vector<std::u16string>{std::u16string(kLayoutFileMissingMessage),
                                                                std::u16string(kLayoutFileMissingMessage)}));
    EXPECT_EQ(close.closes, 2);
    EXPECT_EQ(layout.warningCells[0], LayoutCell{}); // the load completed with empty values
}

// A seventh comma raises one message per value without closing the driver; the cell keeps the
// first six fields.
TEST_F(SkinLayoutLoaderTest, TooManyCommasReportedPerValueAndFirstSixFieldsKept) {
    put("INI_EN/LBWarning_en.ini", "[BUTTONPOS]\r\n0=ok,1,2,3,4,Go on,extra,\r\n1=no,5,6,7,8,Give up,\r\n");
    loader.LoadWarningLayout();
    EXPECT_EQ(messages.messages(), (std::vector<std::u16string>{std::u16string(kLayoutValueMalformedMessage)}));
    EXPECT_EQ(close.closes, 0);
    EXPECT_EQ(layout.warningCells[0], (LayoutCell{1, 2, 3, 4, u"Go on"}));
    EXPECT_EQ(layout.warningCells[1], (LayoutCell{5, 6, 7, 8, u"Give up"}));
}

TEST_F(SkinLayoutLoaderTest, ValueIsCutAtTheReadBufferBeforeSplitting) {
    // 259 characters survive the read: the sixth comma at position 259 is lost, and with it the text.
    const std::string label(259 - std::string(",1,2,3,4,T").size(), 'L');
    // The label is 249 characters, so cut is 260 long and loses its final comma to the
    // 259-character read, leaving the text field unterminated; kept is one shorter and survives
    // whole.
    const std::string cut = label + ",1,2,3,4,T,";
    const std::string kept = label.substr(1) + ",1,2,3,4,T,";
    put("INI_EN/LBWarning_en.ini", "[BUTTONPOS]\r\n0=" + cut + "\r\n1=" + kept + "\r\n");
    loader.LoadWarningLayout();
    EXPECT_EQ(layout.warningCells[0], (LayoutCell{1, 2, 3, 4, u""}));
    EXPECT_EQ(layout.warningCells[1], (LayoutCell{1, 2, 3, 4, u"T"}));
}

// ReadLayoutValue returns the split fields of one key, or empty fields with one message and one
// close when the file is missing.
TEST_F(SkinLayoutLoaderTest, ReadLayoutValueChecksItsFile) {
    const auto file = dir / "INI_EN" / "skin_main_en.ini";
    put("INI_EN/skin_main_en.ini", "[FUN_STRING]\r\n3=Middle, Button ,\r\n");
    EXPECT_EQ(loader.ReadLayoutValue(file, u"FUN_STRING", 3),
              (LayoutFields{u"Middle", u" Button ", u"", u"", u"", u""}));
    EXPECT_EQ(loader.ReadLayoutValue(dir / "none.ini", u"FUN_STRING", 3), LayoutFields{});
    EXPECT_EQ(messages.messages(), (std::vector<std::u16string>{std::u16string(kLayoutFileMissingMessage)}));
    EXPECT_EQ(close.closes, 1);
}

// Language 0 picks INI_CN and the unsuffixed names; any other value, 7 included, picks INI_EN and
// the _en names.
TEST(LayoutFilePathTest, NamesPerLanguage) {
    const std::filesystem::path skins = "/x/skins";
    EXPECT_EQ(layoutFilePath(skins, 1, LayoutFile::Main), "/x/skins/INI_EN/skin_main_en.ini");
    EXPECT_EQ(layoutFilePath(skins, 7, LayoutFile::Advanced), "/x/skins/INI_EN/skin_advance_en.ini");
    EXPECT_EQ(layoutFilePath(skins, 1, LayoutFile::Color), "/x/skins/INI_EN/skin_color_en.ini");
    EXPECT_EQ(layoutFilePath(skins, 1, LayoutFile::Warning), "/x/skins/INI_EN/LBWarning_en.ini");
    EXPECT_EQ(layoutFilePath(skins, 0, LayoutFile::Main), "/x/skins/INI_CN/skin_main.ini");
    EXPECT_EQ(layoutFilePath(skins, 0, LayoutFile::Advanced), "/x/skins/INI_CN/skin_advance.ini");
    EXPECT_EQ(layoutFilePath(skins, 0, LayoutFile::Color), "/x/skins/INI_CN/skin_color.ini");
    EXPECT_EQ(layoutFilePath(skins, 0, LayoutFile::Warning), "/x/skins/INI_CN/LBWarning.ini");
}

} // namespace
} // namespace zeb
