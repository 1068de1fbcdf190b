/*
 * Parses a profile file's bytes into lines that each keep their encoded bytes and their line
 * break, classed as a section header, a key line or other text, so serialize() gives back every
 * untouched line byte for byte. parse() takes the encoding from a byte-order mark, or UTF-8 when
 * the bytes are valid UTF-8 and GB18030 otherwise. encode() uses that encoding for each line that
 * set() or copySectionToEnd() makes. Section and key names match ignoring ASCII case. A section
 * header on the first line behind a UTF-8 mark is used only when no other header has its name, and
 * set() writes into a copy of it at the end.
 */
#include "platform/linux/ini_document.h"

#include "platform/linux/text_codec.h"

#include <iterator>

namespace zeb::platform {

namespace {

constexpr std::size_t npos = std::string::npos;

// Only a to z change, so 'é' and 'É' still differ.
char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Splits bytes into lines at every CR LF, lone CR or lone LF, in units of `unit` bytes (1 or 2).
// For 2-byte units, `bigEndian` tells how a unit is read; the body holds whole units.
template <typename OnLine> void splitLines(std::string_view body, std::size_t unit, bool bigEndian, OnLine onLine) {
    // One byte, or two in the given order: bytes 0D 00 read little-endian give 0x000D.
    auto at = [&](std::size_t i) -> unsigned {
        if (unit == 1)
            return static_cast<unsigned char>(body[i]);
        const auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    const std::size_t whole = body.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < whole) {
        const unsigned c = at(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        // CR then LF is one two-unit break; a lone CR or LF is a break of its own. "a\r\nb" gives
        // "a" with break "\r\n", then "b" with none.
        std::size_t end = i + unit;
        if (c == '\r' && end < whole && at(end) == '\n')
            end += unit;
        onLine(body.substr(start, i - start), body.substr(i, end - i));
        start = i = end;
    }
    // A last line without a break is reported with an empty break; bytes that end in a break give
    // no empty line after it.
    if (start < body.size())
        onLine(body.substr(start), std::string_view{});
}

std::u16string decodeUtf16(std::string_view raw, bool bigEndian) {
    std::u16string out;
    out.reserve(raw.size() / 2);
    // The loop condition skips an odd last byte; parse() has already moved such a byte to tail_.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return out;
}

std::string encodeUtf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        // u'A' (0x0041) becomes 41 00 little-endian and 00 41 big-endian.
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

// Breaks become spaces, so a written name or value stays on one line and cannot start a section or
// key of its own.
std::u16string withoutLineBreaks(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

} // namespace

bool isProfileBlank(char16_t c) {
    // Tab, LF, VT, FF, CR, 0x1A and space.
    return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

std::u16string_view trimProfileBlanks(std::u16string_view text) {
    while (!text.empty() && isProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    std::size_t unit = 1;
    bool bigEndian = false;
    if (starts("\xFF\xFE")) {
        doc.encoding_ = TextEncoding::Utf16LE, doc.bom_ = "\xFF\xFE", unit = 2;
    } else if (starts("\xFE\xFF")) {
        doc.encoding_ = TextEncoding::Utf16BE, doc.bom_ = "\xFE\xFF", unit = 2, bigEndian = true;
    } else if (starts("\xEF\xBB\xBF")) {
        doc.encoding_ = TextEncoding::Utf8Bom, doc.bom_ = "\xEF\xBB\xBF";
    } else {
        // Bytes without a mark that are not valid UTF-8 are read as GB18030.
        doc.encoding_ = isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
    }
    std::string_view body = bytes.substr(doc.bom_.size());
    if (body.size() % unit != 0) { // a broken UTF-16 file: keep its odd last byte at the very end
        doc.tail_ = std::string(body.substr(body.size() - 1));
        body.remove_suffix(1);
    }
    splitLines(body, unit, bigEndian, [&](std::string_view raw, std::string_view eol) {
        Line line;
        // `raw` keeps the stored bytes; the decoded text is used only to class the line.
        line.raw = raw;
        line.eol = eol;
        std::u16string text;
        switch (doc.encoding_) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            text = decodeUtf16(raw, bigEndian);
            break;
        case TextEncoding::Gb18030:
            text = decodeGb18030(raw);
            break;
        default:
            text = decodeUtf8(raw);
        }
        classify(line, text);
        doc.lines_.push_back(std::move(line));
    });
    return doc;
}

void IniDocument::classify(Line& line, std::u16string_view text) {
    text = trimProfileBlanks(text);
    if (text.empty())
        return;
    // The name ends at the first ']' or at the line's end, blanks trimmed; text after ']' is
    // ignored, so "[ A ] x" names "A".
    if (text.front() == u'[') {
        const std::size_t close = text.find(u']');
        line.kind = Kind::Section;
        line.name = trimProfileBlanks(text.substr(1, close == npos ? npos : close - 1));
        return;
    }
    // A line without '=' is neither section nor key and is kept only as text.
    const std::size_t eq = text.find(u'=');
    if (eq == npos)
        return;
    const std::u16string_view key = trimProfileBlanks(text.substr(0, eq));
    // A key starting with ';' marks a comment line; an empty key, as in "=x", is still a key line.
    if (!key.empty() && key.front() == u';')
        return;
    line.kind = Kind::Key;
    line.name = key;
    line.value = trimProfileBlanks(text.substr(eq + 1));
}

bool IniDocument::hiddenByMark(std::size_t line) const {
    return line == 0 && encoding_ == TextEncoding::Utf8Bom && !lines_.empty() && lines_[0].kind == Kind::Section;
}

std::size_t IniDocument::findSection(std::u16string_view section) const {
    // A hidden match is only a fallback, returned when no other header has that name.
    std::size_t behindMark = npos;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !equalsIgnoreCase(lines_[i].name, section))
            continue;
        if (!hiddenByMark(i))
            return i;
        behindMark = i;
    }
    return behindMark;
}

// Appends a new "[name]" header and copies of the section's key lines, each ended by CR LF in the
// file's encoding; blank and comment lines are left out. Returns the index of the new header.
std::size_t IniDocument::copySectionToEnd(std::size_t header) {
    std::vector<Line> copy;
    Line head;
    head.kind = Kind::Section;
    head.name = lines_[header].name;
    head.raw = encode(u"[" + head.name + u"]");
    head.eol = lineBreak();
    copy.push_back(std::move(head));
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind != Kind::Key)
            continue;
        Line key = lines_[i];
        key.eol = lineBreak();
        copy.push_back(std::move(key));
    }
    // Without a break the old last line would run into the new header.
    if (!lines_.empty() && lines_.back().eol.empty())
        lines_.back().eol = lineBreak();
    const std::size_t at = lines_.size();
    lines_.insert(lines_.end(), std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
    return at;
}

std::optional<std::u16string> IniDocument::value(std::u16string_view section, std::u16string_view key) const {
    const std::size_t header = findSection(section);
    if (header == npos)
        return std::nullopt;
    // The section ends at the next header; the first key of a matching name wins.
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        const Line& line = lines_[i];
        if (line.kind != Kind::Key || !equalsIgnoreCase(line.name, key))
            continue;
        std::u16string_view v = line.value;
        // One pair of matching outer quotes is dropped, so "\"a b\"" gives a b, while "\"a" stays
        // as it is.
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::u16string(v);
    }
    return std::nullopt;
}

std::string IniDocument::encode(std::u16string_view text) const {
    switch (encoding_) {
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Gb18030:
        return encodeGb18030(text);
    default:
        return encodeUtf8(text);
    }
}

// In UTF-16LE this gives the bytes 0D 00 0A 00.
std::string IniDocument::lineBreak() const {
    return encode(u"\r\n");
}

IniDocument::Line IniDocument::makeKeyLine(std::u16string_view key, std::u16string_view value) const {
    Line line;
    line.kind = Kind::Key;
    line.name = withoutLineBreaks(key);
    const std::u16string cleanValue = withoutLineBreaks(value);
    // The stored value is trimmed as classify() would trim it, while `raw` keeps the blanks that
    // were written.
    line.value = trimProfileBlanks(cleanValue);
    line.raw = encode(line.name + u"=" + cleanValue);
    line.eol = lineBreak();
    return line;
}

void IniDocument::set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::size_t header = findSection(section);
    if (header != npos && hiddenByMark(header))
        header = copySectionToEnd(header);
    if (header == npos) {
        if (!lines_.empty() && lines_.back().eol.empty())
            lines_.back().eol = lineBreak();
        Line head;
        head.kind = Kind::Section;
        head.name = withoutLineBreaks(section);
        head.raw = encode(u"[" + head.name + u"]");
        head.eol = lineBreak();
        lines_.push_back(std::move(head));
        lines_.push_back(makeKeyLine(key, value));
        return;
    }
    // A new key goes after the section's last key line, or straight after the header, so blanks
    // and comments at the end of the section stay below it.
    std::size_t lastKey = header;
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind != Kind::Key)
            continue;
        if (equalsIgnoreCase(lines_[i].name, key)) {
            // Keep the spelling of the key already in the file, and its line break.
            Line line = makeKeyLine(lines_[i].name, value);
            line.eol = lines_[i].eol;
            lines_[i] = std::move(line);
            return;
        }
        lastKey = i;
    }
    // A last key line at the end of the file has no break and gets one before the new line.
    if (lines_[lastKey].eol.empty())
        lines_[lastKey].eol = lineBreak();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), makeKeyLine(key, value));
}

std::string IniDocument::serialize() const {
    // The exact output size, so the string grows once.
    std::size_t size = bom_.size() + tail_.size();
    for (const Line& line : lines_)
        size += line.raw.size() + line.eol.size();
    std::string out;
    out.reserve(size);
    out += bom_;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.eol;
    }
    out += tail_;
    return out;
}

} // namespace zeb::platform
