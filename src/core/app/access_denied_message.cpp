/*
 * Builds the start-up texts shown when the mouse is missing or may not be opened, in English or
 * Chinese. accessDeniedMessage joins a head, the install commands and a tail, each picked by the
 * same language test. The commands carry the rule file's path, made into one shell word by
 * shellQuoted.
 */
#include "core/app/access_denied_message.h"

#include "core/text/utf8.h"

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

} // namespace

std::string shellQuoted(const std::string& path) {
    // An empty path is not plain, so it comes out as '' rather than vanishing from the command; a
    // path such as /usr/share/x.rules stays bare.
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' ||
               ch == '.' || ch == '_' || ch == '-' || ch == '+' || ch == ',';
    });
    if (plain)
        return path;
    std::string quoted = "'";
    for (const char ch : path) {
        // A quote cannot appear inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

std::u16string udevRuleInstallCommands(const std::filesystem::path& ruleFile) {
    // The path is quoted as narrow text first and only then turned into UTF-16.
    return u"sudo cp " + utf16FromUtf8(shellQuoted(ruleFile.string())) + u" /etc/udev/rules.d/\n" +
           u"sudo udevadm control --reload\n" + u"sudo udevadm trigger";
}

std::u16string accessDeniedMessage(Language language, const std::filesystem::path& ruleFile) {
    std::u16string text(isEnglish(language) ? kEnglishHead : kChineseHead);
    text += udevRuleInstallCommands(ruleFile);
    text += isEnglish(language) ? kEnglishTail : kChineseTail;
    return text;
}

std::u16string plugInMessage(Language language) {
    return isEnglish(language) ? std::u16string(u"Please plug-in【") + u"KT7" + u"】USB Mouse"
                               : std::u16string(u"请插入【") + u"KT7" + u"】USB鼠标";
}

} // namespace zeb
