/*
 * Converts between UTF-8 or GB18030 bytes and UTF-16 text without ever failing. The UTF-8 side is
 * done by hand: utf8Sequence checks one sequence and yields its code point, while appendUtf16 and
 * nextCodePoint map code points to and from UTF-16 units; the public UTF-8 functions are loops
 * over these. The GB18030 side goes through iconv, with one descriptor per thread and direction
 * that is reset before each use so no shift state carries over between calls. Decoding turns bad
 * bytes into U+FFFD; encoding turns lone surrogates into U+FFFD for UTF-8 and unencodable
 * characters into '?' for GB18030.
 */
#include "platform/linux/text_codec.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace zeb::platform {

namespace {

// U+FFFD, the replacement character written where input cannot be decoded.
constexpr char16_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence starting at bytes[i] and its code point, or 0 when it is malformed.
std::size_t utf8Sequence(std::string_view bytes, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The lead byte fixes the length and its payload bits, and `min` is the smallest code point
    // that length may carry. For example, 0xC0 0xAF assembles to 0x2F, which is below 0x80 and is
    // refused as overlong.
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and leads 0xF8..0xFF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the input is malformed and is never read past the end.
    if (bytes.size() - i < len)
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, values past U+10FFFF (which 4-byte leads can reach) and
    // surrogate values, none of which UTF-8 may carry.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    // Above the BMP, the value minus 0x10000 splits into 10 high and 10 low bits. U+1F600 becomes
    // 0xF600, which gives 0xD83D 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Code point at text[i] and the number of code units it takes; a lone surrogate yields 0xFFFFFFFF.
char32_t nextCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t u = text[i++];
    // Only a high surrogate directly followed by a low one forms a pair, and `i` then steps past
    // both units.
    if (u >= 0xD800 && u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i++] - 0xDC00);
    // A low surrogate first, or a high one at the end or before a non-low unit, is reported as the
    // sentinel 0xFFFFFFFF, which no code point can equal.
    if (u >= 0xD800 && u <= 0xDFFF)
        return 0xFFFFFFFF;
    return u;
}

// An iconv descriptor, opened once per thread and direction (opening one costs far more than a line).
class Iconv {
public:
    // iconv_open returns (iconv_t)-1 on failure; ok() tests for it, and the destructor closes only
    // a real descriptor.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Null arguments return the descriptor to its initial state, so a sequence broken off earlier
    // cannot affect the next conversion.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much as it can; returns false at an invalid or incomplete sequence, leaving in/left there.
    bool convert(const char*& in, std::size_t& left, std::string& out) {
        char buffer[256];
        while (left > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd_, const_cast<char**>(&in), &left, &dst, &room);
            out.append(buffer, dst - buffer);
            // E2BIG only means the buffer filled; its bytes are kept and the loop converts the
            // rest. Any other error stops with `in` on the offending input.
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

bool isValidUtf8(std::string_view bytes) {
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8Sequence(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Each malformed position gives one U+FFFD and resumes one byte later. A 3-byte sequence cut to E2
// 82 at the end therefore gives two replacement characters.
std::u16string decodeUtf8(std::string_view bytes) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so this reservation is enough.
    out.reserve(bytes.size());
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8Sequence(bytes, i, cp);
        if (len == 0) {
            out.push_back(kReplacement);
            ++i;
        } else {
            appendUtf16(out, cp);
            i += len;
        }
    }
    return out;
}

std::string encodeUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        if (cp == 0xFFFFFFFF)
            cp = kReplacement;
        // Lengths follow the UTF-8 ranges. U+20AC lands in the 3-byte branch as E2 82 AC.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string decodeGb18030(std::string_view bytes) {
    std::u16string out;
    // It is built on the first call in each thread and kept for that thread's life, so no lock is
    // needed and the open cost is paid once.
    thread_local Iconv cv("UTF-16LE", "GB18030");
    if (!cv.ok()) { // no converter on this system: keep ASCII, mark the rest
        for (char c : bytes)
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement);
        return out;
    }
    // Clears any state left by this thread's previous call.
    cv.reset();
    std::string utf16;
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    // Each failure consumes exactly one byte, so the loop always ends once convert reaches the end
    // of the input.
    while (!cv.convert(in, left, utf16)) {
        // Skip one undecodable byte; it stands for one replacement character.
        utf16.push_back(static_cast<char>(kReplacement & 0xFF));
        utf16.push_back(static_cast<char>(kReplacement >> 8));
        ++in;
        --left;
        cv.reset();
    }
    out.reserve(utf16.size() / 2);
    // Byte pairs are reassembled little-endian; a lone trailing byte would be dropped.
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                            (static_cast<unsigned char>(utf16[i + 1]) << 8)));
    return out;
}

std::string encodeGb18030(std::u16string_view text) {
    std::string out;
    thread_local Iconv cv("GB18030", "UTF-16LE");
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        // ASCII is identical in GB18030, so it is copied without iconv.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Each code point is converted on its own (one or two UTF-16LE units), so a character
        // GB18030 lacks costs one '?' instead of stopping the rest.
        std::string unit;
        for (std::size_t k = start; k < i; ++k) {
            unit.push_back(static_cast<char>(text[k] & 0xFF));
            unit.push_back(static_cast<char>(text[k] >> 8));
        }
        const char* in = unit.data();
        std::size_t left = unit.size();
        std::string encoded;
        // With no converter, the check on the next line sends every non-ASCII character to '?'.
        if (cv.ok())
            cv.reset();
        // A lone surrogate is never handed to iconv.
        if (cp != 0xFFFFFFFF && cv.ok() && cv.convert(in, left, encoded))
            out += encoded;
        else
            out.push_back('?');
    }
    return out;
}

} // namespace zeb::platform
