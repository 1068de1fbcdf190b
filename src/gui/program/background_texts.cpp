/*
 * Each function picks an English or a Chinese text by isEnglish(language) and fills any
 * placeholders with QString::arg. Callers get one finished string per call, and nothing is kept
 * between calls. The texts cover the background menu entries, the autostart entry's questions and
 * failure message, and the notices shown while the window is hidden.
 */
#include "gui/program/background_texts.h"

namespace zeb::gui {

QString startWithDesktopText(Language language) {
    return isEnglish(language) ? QStringLiteral("Start with the desktop") : QStringLiteral("随桌面启动");
}

QString notificationsText(Language language) {
    return isEnglish(language) ? QStringLiteral("Notifications") : QStringLiteral("通知");
}

// `file` fills %1 in both wordings, and arg is applied to each branch on its own, so the chosen
// language never changes where the name appears.
QString replaceUserAutostartQuestion(Language language, const QString& file) {
    return isEnglish(language) ? QStringLiteral("%1 was changed outside the driver (by hand, or by the desktop's "
                                                "startup settings).\n\nReplace it with the driver's own entry?")
                                     .arg(file)
                               : QStringLiteral("%1 已在驱动之外被修改（手动或由桌面的启动设置修改）。\n\n"
                                                "要用驱动自己的启动项替换它吗？")
                                     .arg(file);
}

QString removeUserAutostartQuestion(Language language, const QString& file) {
    return isEnglish(language) ? QStringLiteral("%1 was changed outside the driver (by hand, or by the desktop's "
                                                "startup settings).\n\nRemove it, so that the driver no longer "
                                                "starts with the desktop?")
                                     .arg(file)
                               : QStringLiteral("%1 已在驱动之外被修改（手动或由桌面的启动设置修改）。\n\n"
                                                "要删除它，使驱动不再随桌面启动吗？")
                                     .arg(file);
}

// `why` is placed after the colon as given, so an empty reason leaves the sentence ending in a
// colon.
QString autostartFailedMessage(Language language, const QString& why) {
    return isEnglish(language) ? QStringLiteral("Could not change the start with the desktop: %1").arg(why)
                               : QStringLiteral("无法更改随桌面启动：%1").arg(why);
}

// Chained arg calls fill %1 and then %2, and the mouse's 0-based level is shown 1-based: dpi 1600
// at level 1 reads "DPI 1600 (level 2)".
QString dpiNoticeText(Language language, std::int32_t dpi, std::int32_t level) {
    return isEnglish(language) ? QStringLiteral("DPI %1 (level %2)").arg(dpi).arg(level + 1)
                               : QStringLiteral("DPI %1（档位%2）").arg(dpi).arg(level + 1);
}

// The profile number is printed as given, with no offset.
QString profileNoticeText(Language language, std::int32_t profile) {
    return isEnglish(language) ? QStringLiteral("Profile %1").arg(profile) : QStringLiteral("配置%1").arg(profile);
}

QString writeFailedNoticeText(Language language) {
    return isEnglish(language) ? QStringLiteral("The mouse did not get its settings: open the driver and click "
                                                "Apply to try again")
                               : QStringLiteral("鼠标未收到设置：请打开驱动并点击应用重试");
}

// Notices carry this name, so it follows the user's language like the notice texts do.
QString noticeAppName(Language language) {
    return isEnglish(language) ? QStringLiteral("KT7 Gaming Mouse") : QStringLiteral("KT7宏编程电竞鼠标");
}

} // namespace zeb::gui
