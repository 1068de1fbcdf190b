#pragma once

// The two choices of the driver's life in the background, as checked entries of the window's system menu
// and of the tray menu (the owner-drawn one, and through it the menu a D-Bus tray shows):
// - Start with the desktop: the autostart entry (platform/linux/autostart_file.h). The check mark is read
//   from the file whenever a menu opens, so a change made elsewhere shows. A file the user changed is
//   replaced or removed only after asking.
// - Notifications: the notices while the window is hidden, kept in the driver's own settings file
//   (core/settings/driver_options.h).
//
// Lives on the window thread.

#include "core/app/sinks.h"
#include "core/settings/app_state.h"
#include "core/settings/driver_options.h"
#include "gui/desktop/notification_area.h"
#include "gui/skin/zeb_menu.h"
#include "platform/api/private_profile.h"

#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace zeb::gui {

// Commands of the system menu's entries.
inline constexpr int kStartWithDesktopCommand = 48;
inline constexpr int kNotificationsCommand = 64;

class BackgroundChoices : public QObject {
    Q_OBJECT
public:
    // Asks the user a yes/no question; true for yes.
    using Confirm = std::function<bool(const QString& question)>;

    // Adds the system menu's entries before `before` (null: at the end). `program`: the executable the
    // autostart entry starts; `autostartFolder` where that entry lives (none: the entry cannot be made).
    BackgroundChoices(AppState& state, MessageSink& messages, Confirm confirm, std::filesystem::path program,
                      std::optional<std::filesystem::path> autostartFolder, QMenu& systemMenu, QAction* before,
                      CZebMenu& trayMenu, NotificationArea& tray, QObject* parent = nullptr);

    // Runs a command of the system menu or the tray menu; false when it is none of these choices.
    bool runCommand(int command);
    // The tray menu was attached again (start-up, a language switch): its entries get their check marks,
    // the system menu's entries their texts.
    void menusAttached();

    bool startsWithDesktop() const;
    bool notificationsOn() const;

private:
    void showChecks();
    void toggleStartWithDesktop();
    void toggleNotifications();

    AppState& state_;
    MessageSink& messages_;
    Confirm confirm_;
    std::filesystem::path program_;
    std::optional<std::filesystem::path> autostartFolder_;
    mutable platform::PrivateProfile ini_; // opens the file at each call; holds nothing
    CZebMenu& trayMenu_;
    NotificationArea& tray_;
    QAction* autostartAction_;     // in the system menu
    QAction* notificationsAction_; // in the system menu
};

} // namespace zeb::gui
