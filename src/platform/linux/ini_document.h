#pragma once

// An INI file held in memory the way the Windows private-profile services see it, and rewritten the way
// they rewrite it: lookups by section and key (case-insensitive, first match wins), and key writes that
// change one line or add one, leaving every other byte of the file as it was, in the file's own encoding.
//
// The Windows reader knows the UTF-16 marks but not the UTF-8 one (EF BB BF): to it a section header on
// the first line of such a file is text, and its writes to that section append another one at the end.
// Here that header still names its section when no other section of the name follows (so files saved
// with the mark by an editor keep loading), but a later section of the same name is the one read and
// written, and a write never goes behind the mark: it goes to a proper section the Windows reader sees.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::platform {

enum class TextEncoding {
    Utf8,    // also plain ASCII, and what a new file is written in
    Utf8Bom, // EF BB BF
    Gb18030, // byte text that is not UTF-8: the code page of Chinese Windows
    Utf16LE, // FF FE
    Utf16BE, // FE FF
};

class IniDocument {
public:
    // Never fails: any bytes give a document (garbage simply holds no sections or keys).
    static IniDocument parse(std::string_view bytes);

    TextEncoding encoding() const { return encoding_; }

    // The value of the first key `key` in the first section `section`, trimmed and with one pair of
    // enclosing quotes removed; nullopt when the section or key is absent (lines without '=' and keys
    // starting with ';' are never found). A header behind a UTF-8 mark counts only when no later section
    // has its name.
    std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;

    // Sets key=value: replaces the first matching key line in place, or adds the key after the last key
    // of the section, or adds the section at the end of the file. Line breaks in the key or value would
    // split the line in two; they are written as blanks instead. When the section is found only behind a
    // UTF-8 mark, that one stays as it is: a section of the name is added at the end with a copy of its
    // keys, and the key is set there, so both readers see the same values afterwards.
    void set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    std::string serialize() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string raw; // bytes of the line without its line break
        std::string eol; // the line break bytes that followed: CR LF, CR, LF or nothing at the end
        Kind kind = Kind::Other;
        std::u16string name;  // section name, or key name
        std::u16string value; // key value, trimmed, quotes kept
    };

    static void classify(Line& line, std::u16string_view text);
    std::string encode(std::u16string_view text) const;
    std::string lineBreak() const;
    std::size_t findSection(std::u16string_view section) const; // index of its header, or npos
    bool hiddenByMark(std::size_t line) const;                  // a header the Windows reader takes for text
    std::size_t copySectionToEnd(std::size_t header);           // index of the new header
    Line makeKeyLine(std::u16string_view key, std::u16string_view value) const;

    TextEncoding encoding_ = TextEncoding::Utf8;
    std::string bom_;
    std::string tail_; // odd trailing byte of a UTF-16 file
    std::vector<Line> lines_;
};

// ASCII case-insensitive equality, as section and key names compare.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

// The blanks the private-profile services trim around lines, names and values: 0x09-0x0D, 0x1A and 0x20.
bool isProfileBlank(char16_t c);
std::u16string_view trimProfileBlanks(std::u16string_view text);

} // namespace zeb::platform
