#pragma once

// The texts of the driver's life in the background, by language: the menu entries that choose it, what
// the autostart entry's questions and failures say, and the notices while the window is hidden.

#include "core/settings/app_state.h"

#include <QString>

#include <cstdint>
#include <string>

namespace zeb::gui {

QString startWithDesktopText(Language language);
QString notificationsText(Language language);

// `file` was not written by the driver: asked before it is replaced (on) or removed (off).
QString replaceUserAutostartQuestion(Language language, const QString& file);
QString removeUserAutostartQuestion(Language language, const QString& file);
QString autostartFailedMessage(Language language, const QString& why);

// The notices. `level` is 0-based, as the mouse counts; `dpi` its figure.
QString dpiNoticeText(Language language, std::int32_t dpi, std::int32_t level);
QString profileNoticeText(Language language, std::int32_t profile);
QString writeFailedNoticeText(Language language);
// The name notices are sent under.
QString noticeAppName(Language language);

} // namespace zeb::gui
