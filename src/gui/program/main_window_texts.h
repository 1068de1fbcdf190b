#pragma once

// The main window's own texts and icon, by language where they have one.

#include "core/settings/app_state.h"

#include <QIcon>
#include <QString>

#include <string>

namespace zeb::gui {

// The window's title in `language`; also the icon's tip, and how other starts know the driver's window.
QString mainWindowTitle(Language language);
// The message when a recording cannot take the keyboard.
std::u16string keyboardBusyMessage(Language language);
// The system menu's entry that ends the driver (the tray menu's wording).
QString exitDriverText(Language language);
// The entry of the system menu and the tray menu that opens the application profiles.
std::u16string appProfilesMenuText(Language language);
// The driver's icon: the installed one, or one drawn here for a copy that is not installed.
QIcon driverIcon();

} // namespace zeb::gui
