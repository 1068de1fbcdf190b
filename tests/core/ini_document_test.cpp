// The in-memory INI model: how lines are classified and looked up, and that writes change only the line
// they must, in the file's own encoding.

#include "platform/linux/ini_document.h"

#include <gtest/gtest.h>

#include <optional>

namespace zeb::platform {
namespace {

// Builds UTF-16LE bytes, low byte first, writing each char16_t as one unit behind an optional FF
// FE mark. For example, u'A' (0x41) becomes the bytes 41 00.
std::string utf16le(std::u16string_view text, bool bom = true) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// In one lookup row, expected is std::nullopt where value() must report the key absent, which is
// not the same as an empty value.
struct LookupCase {
    const char* name;
    std::string file;
    std::u16string section, key;
    std::optional<std::u16string> expected;
};

TEST(IniDocument, LooksUpValuesLikeTheWindowsServices) {
    const std::string basic = "[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\n";
    // Notable rows: only the first section of a name is searched, so b in the second [S] is not
    // found. Keys before the first header belong to no section. CR and LF each end a line, and
    // byte 0x1A is trimmed along with the blanks. The UTF-16BE file is built with an explicit
    // length of 16 because its literal holds NUL bytes that a plain char pointer would stop at.
    const LookupCase cases[] = {
        {"case-insensitive key", basic, u"section1", u"NaMe1", u"val1"},
        {"case-insensitive section", basic, u"SECTION1", u"name1", u"val1"},
        {"quotes removed", basic, u"section1", u"name2", u"val2"},
        {"line without '=' is no key", basic, u"section1", u"name3", std::nullopt},
        {"missing key", basic, u"section1", u"name4", std::nullopt},
        {"missing section", basic, u"section2", u"name1", std::nullopt},
        {"text after ']' ignored", "[sec]whoops]\r\nk=v", u"sec", u"k", u"v"},
        {"unclosed header", "[ open \r\nk=v\r\n", u"open", u"k", u"v"},
        {"blanks around everything", " \t[ S ] \r\n\t k \t=\t v \x1a\r\n", u"S", u"k", u"v"},
        {"first section wins", "[S]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", u"S", u"b", std::nullopt},
        {"first key wins", "[S]\r\na=1\r\nA=2\r\n", u"S", u"a", u"1"},
        {"split at the first '='", "[S]\r\na=b=c\r\n", u"S", u"a", u"b=c"},
        {"comment key never found", "[S]\r\n;a=1\r\n", u"S", u";a", std::nullopt},
        {"single quotes", "[S]\r\na='x y'\r\n", u"S", u"a", u"x y"},
        {"mismatched quotes kept", "[S]\r\na=\"x'\r\n", u"S", u"a", u"\"x'"},
        {"lone quote kept", "[S]\r\na=\"\r\n", u"S", u"a", u"\""},
        {"only one pair removed", "[S]\r\na=\"\"x\"\"\r\n", u"S", u"a", u"\"x\""},
        {"empty value", "[S]\r\na=\r\n", u"S", u"a", u""},
        {"LF and CR line breaks", "[S]\na=1\rb=2\n\n\r\rc=3", u"S", u"c", u"3"},
        {"keys before any section", "a=1\r\n[S]\r\nb=2\r\n", u"S", u"a", std::nullopt},
        {"UTF-16LE with BOM", utf16le(u"[S]\r\nname=\u4E2D\u6587\r\n"), u"s", u"NAME", u"\u4E2D\u6587"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\r\na=\xE4\xB8\xAD\r\n", u"S", u"a", u"\u4E2D"},
        {"plain UTF-8", "[S]\r\na=\xE4\xB8\xAD\r\n", u"S", u"a", u"\u4E2D"},
        {"GB18030 text", "[S]\r\na=\xD6\xD0\xCE\xC4\r\n", u"S", u"a", u"\u4E2D\u6587"},
        {"UTF-16BE with BOM", std::string("\xFE\xFF\0[\0S\0]\0\n\0a\0=\0x", 16), u"S", u"a", u"x"},
    };
    // Each row parses its own file, so rows cannot affect one another.
    for (const auto& c : cases)
        EXPECT_EQ(IniDocument::parse(c.file).value(c.section, c.key), c.expected) << c.name;
}

// In one write row, the writes run in order against a single parsed document, and after is the
// exact byte output, line breaks included.
struct WriteCase {
    const char* name;
    std::string before;
    std::vector<std::pair<std::u16string, std::u16string>> writes; // all into section S
    std::string after;
};

TEST(IniDocument, WritesChangeOnlyWhatTheyMust) {
    // A replaced line is rewritten as key=value without its old blanks but keeps the key's old
    // spelling. A new key goes after the section's last key line, ahead of comments and blank
    // lines. Added lines always end in CRLF, even in an LF file. A missing final break is added
    // before appending, but a replaced last line keeps none. Each CR and each LF in a value
    // becomes one space, so a value holding CR LF and then a header stays on one line with two
    // spaces.
    const WriteCase cases[] = {
        {"new file", "", {{u"a", u"1"}}, "[S]\r\na=1\r\n"},
        {"replace in place keeps the key's spelling and other lines",
         "; top\r\n[S]\r\n  Key = old  \r\nz=9\n",
         {{u"KEY", u"new"}},
         "; top\r\n[S]\r\nKey=new\r\nz=9\n"},
        {"new key after the last key, not after comments or blank lines",
         "[S]\r\na=1\r\n; note\r\n\r\n[T]\r\n",
         {{u"b", u"2"}},
         "[S]\r\na=1\r\nb=2\r\n; note\r\n\r\n[T]\r\n"},
        {"empty section gets its first key after the header",
         "[S]\r\n[T]\r\nx=1\r\n",
         {{u"a", u"1"}},
         "[S]\r\na=1\r\n[T]\r\nx=1\r\n"},
        {"header at the end without a line break", "[S]", {{u"a", u"1"}}, "[S]\r\na=1\r\n"},
        {"last key without a line break", "[S]\r\na=1", {{u"b", u"2"}}, "[S]\r\na=1\r\nb=2\r\n"},
        {"replaced last line keeps having no line break", "[S]\r\na=1", {{u"a", u"2"}}, "[S]\r\na=2"},
        {"new section after a file without final line break",
         "[T]\r\nx=1",
         {{u"a", u"1"}},
         "[T]\r\nx=1\r\n[S]\r\na=1\r\n"},
        {"new section after LF file adds no blank line", "[T]\nx=1\n", {{u"a", u"1"}}, "[T]\nx=1\n[S]\r\na=1\r\n"},
        {"line breaks in a value cannot add lines",
         "",
         {{u"a", u"1\r\n[Init]\r\nCurConfig=9"}},
         "[S]\r\na=1  [Init]  CurConfig=9\r\n"},
        {"later duplicate section untouched",
         "[S]\r\na=1\r\n[S]\r\nb=2\r\n",
         {{u"b", u"3"}},
         "[S]\r\na=1\r\nb=3\r\n[S]\r\nb=2\r\n"},
        {"GB18030 file stays GB18030",
         "[S]\r\nn=\xD6\xD0\r\n",
         {{u"m", u"\u6587"}},
         "[S]\r\nn=\xD6\xD0\r\nm=\xCE\xC4\r\n"},
        {"garbage bytes kept",
         std::string("\x00\xFF\x80junk\r\n", 9),
         {{u"a", u"1"}},
         std::string("\x00\xFF\x80junk\r\n[S]\r\na=1\r\n", 19)},
    };
    // Only the first [S] is edited when the name repeats. The garbage row's explicit lengths, 9
    // and 19, keep its leading NUL byte inside the strings.
    for (const auto& c : cases) {
        IniDocument doc = IniDocument::parse(c.before);
        for (const auto& [k, v] : c.writes)
            doc.set(u"S", k, v);
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
    }
}

// A file with the UTF-8 mark: the Windows reader takes a header on its first line for text, so it reads
// and writes a later section of that name, and appends one when there is none.
TEST(IniDocument, AHeaderBehindAUtf8MarkGivesWayToTheSectionTheWindowsReaderSees) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string before;
        std::optional<std::u16string> read;                            // S/a before the write
        std::vector<std::pair<std::u16string, std::u16string>> writes; // all into section S
        std::string after;
    };
    // While the marked first-line header is the only [S], it is still read. A write, though,
    // appends a fresh [S] copy holding every key with its new value, and it leaves the original
    // and its comments untouched. Any number of writes share that one copy. Once a later [S]
    // exists, reads and writes use it alone, so a key missing there reads as absent. A header that
    // is not on the first line, or a UTF-16 mark, changes nothing.
    const Case cases[] = {
        {"the only section is still read, and a write appends a copy the Windows reader sees",
         bom + "[S]\r\na=1\r\nb=2\r\n",
         u"1",
         {{u"a", u"5"}},
         bom + "[S]\r\na=1\r\nb=2\r\n[S]\r\na=5\r\nb=2\r\n"},
        {"a later section of the name is read and written",
         bom + "[S]\r\na=1\r\n[T]\r\nx=0\r\n[S]\r\na=3\r\n",
         u"3",
         {{u"a", u"4"}, {u"c", u"9"}},
         bom + "[S]\r\na=1\r\n[T]\r\nx=0\r\n[S]\r\na=4\r\nc=9\r\n"},
        {"a later section without the key: the key is missing, not taken from behind the mark",
         bom + "[S]\r\na=1\r\n[S]\r\nb=2\r\n",
         std::nullopt,
         {{u"a", u"7"}},
         bom + "[S]\r\na=1\r\n[S]\r\nb=2\r\na=7\r\n"},
        {"several writes make one copy; comments stay behind, a missing last line break is added",
         bom + "[S]\r\n; note\r\na = 1\r\nb=2",
         u"1",
         {{u"a", u"5"}, {u"z", u"6"}},
         bom + "[S]\r\n; note\r\na = 1\r\nb=2\r\n[S]\r\na=5\r\nb=2\r\nz=6\r\n"},
        {"a header further down is seen by both readers",
         bom + "; saved by an editor\r\n[S]\r\na=1\r\n",
         u"1",
         {{u"a", u"2"}},
         bom + "; saved by an editor\r\n[S]\r\na=2\r\n"},
        {"another section behind the mark is left alone",
         bom + "[T]\r\nx=1\r\n",
         std::nullopt,
         {{u"a", u"1"}},
         bom + "[T]\r\nx=1\r\n[S]\r\na=1\r\n"},
        {"without the mark the first section is the one",
         "[S]\r\na=1\r\n[S]\r\na=3\r\n",
         u"1",
         {{u"a", u"2"}},
         "[S]\r\na=2\r\n[S]\r\na=3\r\n"},
        {"a UTF-16 mark is known to the Windows reader: its first header counts",
         utf16le(u"[S]\r\na=1\r\n[S]\r\na=3\r\n"),
         u"1",
         {{u"a", u"2"}},
         utf16le(u"[S]\r\na=2\r\n[S]\r\na=3\r\n")},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(c.before);
        // The read comes before any write, to check which section the lookup picks in the
        // untouched file.
        EXPECT_EQ(doc.value(u"S", u"a"), c.read) << c.name;
        for (const auto& [k, v] : c.writes)
            doc.set(u"S", k, v);
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
        // Every written value must read back from the reparsed file, which shows that the copy is
        // the section now in use. Serializing that parse unchanged must give the same bytes.
        const IniDocument again = IniDocument::parse(doc.serialize());
        for (const auto& [k, v] : c.writes)
            EXPECT_EQ(again.value(u"S", k), v) << c.name << ": the written value reads back";
        EXPECT_EQ(again.serialize(), doc.serialize()) << c.name;
    }
}

// Both the replaced value and the new section [T] come out as UTF-16LE behind the original mark.
TEST(IniDocument, Utf16FileStaysUtf16WithItsBom) {
    IniDocument doc = IniDocument::parse(utf16le(u"[S]\r\nname=\u4E2D\r\n"));
    doc.set(u"S", u"name", u"\u6587");
    doc.set(u"T", u"k", u"v");
    EXPECT_EQ(doc.serialize(), utf16le(u"[S]\r\nname=\u6587\r\n[T]\r\nk=v\r\n"));
    EXPECT_EQ(doc.encoding(), TextEncoding::Utf16LE);
}

TEST(IniDocument, OddByteOfABrokenUtf16FileStaysLast) {
    // The trailing single byte 0x41 cannot form a UTF-16 unit. The appended lines must go before
    // it so it stays last, and the reparse must still see b.
    IniDocument doc = IniDocument::parse(utf16le(u"[S]\r\na=1") + "\x41");
    doc.set(u"S", u"b", u"2");
    EXPECT_EQ(doc.serialize(), utf16le(u"[S]\r\na=1\r\nb=2\r\n") + "\x41");
    EXPECT_EQ(IniDocument::parse(doc.serialize()).value(u"S", u"b"), u"2");
}

// Undecodable bytes only change the text that is read; they never stop the parse.
TEST(IniDocument, InvalidTextDecodesWithReplacementsInsteadOfFailing) {
    // Not UTF-8, and 0xFF is not GB18030 either: the value still reads, the bad byte as U+FFFD.
    EXPECT_EQ(IniDocument::parse("[S]\r\na=x\xFFy\r\n").value(u"S", u"a"), u"x\uFFFDy");
    // A UTF-8 BOM followed by invalid UTF-8.
    EXPECT_EQ(IniDocument::parse("\xEF\xBB\xBF[S]\r\na=\xC3\r\n").value(u"S", u"a"), u"\uFFFD");
}

} // namespace
} // namespace zeb::platform
