/*
 * Builds the texts shown for a save that failed or an apply that did not reach the mouse. Known
 * errno values are looked up in one table, which gives each reason in English and in Chinese; any
 * other error falls back to the system's own message. cannotWriteText and failedApplyText give
 * English one-liners for scripts and logs. saveFailureReason and saveFailureMessage give the
 * message-box text in the user's language, built around that reason.
 */
#include "core/app/save_failure.h"

#include "core/text/decimal.h"
#include "core/text/utf8.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace zeb {

namespace {

// One table row: an errno value and its reason in each language, written as a fragment that
// follows "because" or the Chinese colon.
struct Reason {
    int error;
    std::u16string_view english;
    std::u16string_view chinese;
};

// Rows match on value and on generic_category together, so a code of another category with the
// same number takes the fallback. EACCES and EPERM share one wording.
constexpr std::array<Reason, 11> kReasons{{
    {ENOSPC, u"the disk is full", u"磁盘已满"},
    {EDQUOT, u"the disk quota is used up", u"磁盘配额已用完"},
    {EFBIG, u"the file would exceed the size this system allows", u"文件超出系统允许的大小"},
    {EACCES, u"the file or its folder is read-only for this user", u"文件或其所在文件夹对当前用户只读"},
    {EPERM, u"the file or its folder is read-only for this user", u"文件或其所在文件夹对当前用户只读"},
    {EROFS, u"the disk is mounted read-only", u"磁盘以只读方式挂载"},
    {ENOENT, u"its folder does not exist", u"所在文件夹不存在"},
    {EISDIR, u"it is a folder, not a file", u"它是文件夹，不是文件"},
    {EIO, u"the disk reported an error", u"磁盘读写出错"},
    // A link in the file's place that another user could have put there is not followed.
    {ELOOP, u"it is a symbolic link that another user could have put there", u"它是可能由其他用户放置的符号链接"},
    // Another program held the file's write lock for seconds and did not let go.
    {EBUSY, u"another program is writing it and has not finished", u"另一个程序正在写入该文件且尚未完成"},
}};

} // namespace

std::string cannotWriteText(const SaveResult& failure) {
    std::string text = "cannot write " + failure.file.string();
    if (!failure.error)
        return text;
    for (const Reason& r : kReasons)
        if (failure.error.value() == r.error && failure.error.category() == std::generic_category())
            return text + ": " + std::string(r.english.begin(), r.english.end()); // ASCII
    // Any error not in the table is described by its own message().
    return text + ": " + failure.error.message();
}

std::u16string saveFailureReason(Language language, const std::error_code& error) {
    for (const Reason& r : kReasons)
        if (error.value() == r.error && error.category() == std::generic_category())
            return std::u16string(isEnglish(language) ? r.english : r.chinese);
    // The system's message is UTF-8 and is converted first. In Chinese it is wrapped with the
    // error's number in full-width parentheses, because the message itself stays untranslated.
    const std::u16string system = utf16FromUtf8(error.message());
    if (isEnglish(language))
        return system;
    return u"系统错误 " + formatDecimal(error.value()) + u"（" + system + u"）";
}

std::u16string saveFailureMessage(Language language, const SaveResult& failure) {
    const std::u16string file = utf16FromUtf8(failure.file.string());
    const std::u16string reason = saveFailureReason(language, failure.error);
    if (isEnglish(language))
        return u"Could not save\n" + file + u"\nbecause " + reason + u".\nThe file was left as it was.";
    return u"无法保存文件\n" + file + u"\n原因：" + reason + u"。\n该文件保持原样未被修改。";
}

std::u16string mouseNotReachedMessage(Language language) {
    if (isEnglish(language))
        return u"The settings could not be sent to the mouse. Check that it is plugged in, then click Apply again.";
    return u"设置未能发送到鼠标。请检查鼠标是否已插好，然后重新点击应用。";
}

// A failed save is reported ahead of a mouse that did not take the profile. The result is empty
// exactly when outcome.ok() holds.
std::string failedApplyText(const WriteOutcome& outcome) {
    if (!outcome.failedSave.ok())
        return cannotWriteText(outcome.failedSave);
    if (!outcome.reachedMouse)
        return "the mouse did not take the whole profile: check that it is plugged in, then apply again";
    return {};
}

} // namespace zeb
