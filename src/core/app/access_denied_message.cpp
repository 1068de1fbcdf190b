#include "core/app/access_denied_message.h"

#include <algorithm>
#include <string_view>

namespace zeb {

namespace {

constexpr std::u16string_view kEnglishHead = u"The【KT7】USB mouse is plugged in, but this user may not open it.\n"
                                             u"Install the udev rule that gives the logged-in user access to it, "
                                             u"then plug the mouse in again:\n\n";
constexpr std::u16string_view kChineseHead = u"【KT7】USB鼠标已插入，但当前用户无权打开它。\n"
                                             u"请安装授予登录用户访问权限的 udev 规则，然后重新插入鼠标：\n\n";

// The rule hands the node to the user of the local session only; a remote login never gets it.
constexpr std::u16string_view kEnglishTail = u"\n\nThe rule gives access to the user logged in at this computer's "
                                             u"screen, not to remote logins.";
constexpr std::u16string_view kChineseTail = u"\n\n该规则只授权在本机屏幕前登录的用户，远程登录无效。";

// Paths are UTF-8 on this system; bytes that are not valid UTF-8 show as U+FFFD.
std::u16string fromUtf8(std::string_view bytes) {
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto cont = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            valid = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace

std::string shellQuoted(const std::string& path) {
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' ||
               ch == '.' || ch == '_' || ch == '-' || ch == '+' || ch == ',';
    });
    if (plain)
        return path;
    std::string quoted = "'";
    for (const char ch : path) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

std::u16string accessDeniedMessage(Language language, const std::filesystem::path& ruleFile) {
    std::u16string text(isEnglish(language) ? kEnglishHead : kChineseHead);
    text += u"sudo cp " + fromUtf8(shellQuoted(ruleFile.string())) + u" /etc/udev/rules.d/\n";
    text += u"sudo udevadm control --reload\n";
    text += u"sudo udevadm trigger";
    text += isEnglish(language) ? kEnglishTail : kChineseTail;
    return text;
}

} // namespace zeb
