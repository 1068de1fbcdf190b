/*
 * Adds two checkable entries to the system menu and keeps them, together with the matching
 * tray-menu entries, in step with the autostart file and the driver's options file. showChecks
 * reads both states from disk again whenever either menu is about to show and after each command.
 * runCommand maps each choice's three ids (the system menu's, the English tray's and the Chinese
 * tray's) to a toggle that reads the current state and writes its opposite. Failures reach the
 * user through the message sink.
 */
#include "gui/program/background_choices.h"

#include "gui/program/background_texts.h"
#include "platform/linux/autostart_file.h"

namespace zeb::gui {

namespace {

// Any of the three ids toggles the same choice, whichever menu it came from.
bool isAutostartCommand(int command) {
    return command == kStartWithDesktopCommand || command == kTrayStartWithDesktopCommand ||
           command == kTrayStartWithDesktopCommandCn;
}

bool isNotificationsCommand(int command) {
    return command == kNotificationsCommand || command == kTrayNotificationsCommand ||
           command == kTrayNotificationsCommandCn;
}

} // namespace

BackgroundChoices::BackgroundChoices(AppState& state, MessageSink& messages, Confirm confirm,
                                     std::filesystem::path program,
                                     std::optional<std::filesystem::path> autostartFolder, QMenu& systemMenu,
                                     QAction* before, CZebMenu& trayMenu, NotificationArea& tray, QObject* parent)
    : QObject(parent), state_(state), messages_(messages), confirm_(std::move(confirm)), program_(std::move(program)),
      autostartFolder_(std::move(autostartFolder)), trayMenu_(trayMenu), tray_(tray),
      autostartAction_(new QAction(startWithDesktopText(state.language), &systemMenu)),
      notificationsAction_(new QAction(notificationsText(state.language), &systemMenu)) {
    // Each entry carries its command id as its data, and both actions belong to the system menu,
    // which deletes them with itself.
    autostartAction_->setCheckable(true);
    autostartAction_->setData(kStartWithDesktopCommand);
    notificationsAction_->setCheckable(true);
    notificationsAction_->setData(kNotificationsCommand);
    systemMenu.insertAction(before, autostartAction_);
    systemMenu.insertAction(before, notificationsAction_);
    // The marks are read when a menu opens: the file may have changed since.
    connect(&systemMenu, &QMenu::aboutToShow, this, &BackgroundChoices::showChecks);
    connect(&tray_, &NotificationArea::menuAboutToShow, this, &BackgroundChoices::showChecks);
}

bool BackgroundChoices::startsWithDesktop() const {
    // Without an autostart folder the answer is false and no file is read.
    return autostartFolder_ && platform::startsWithDesktop(platform::AutostartFile(*autostartFolder_).state());
}

bool BackgroundChoices::notificationsOn() const {
    // A fresh DriverOptions reads the settings file on each call, so the answer reflects the file
    // as it is now.
    return DriverOptions(ini_, state_.exeDir).notificationsOn();
}

void BackgroundChoices::menusAttached() {
    // The texts are set again because the language may have changed since the actions were made.
    autostartAction_->setText(startWithDesktopText(state_.language));
    notificationsAction_->setText(notificationsText(state_.language));
    showChecks();
}

void BackgroundChoices::showChecks() {
    const bool autostart = startsWithDesktop();
    const bool notices = notificationsOn();
    autostartAction_->setChecked(autostart);
    notificationsAction_->setChecked(notices);
    const bool english = isEnglish(state_.language);
    // Only the current language's tray ids are looked up, since only that language's tray menu is
    // attached.
    for (const auto& [command, on] :
         {std::pair{english ? kTrayStartWithDesktopCommand : kTrayStartWithDesktopCommandCn, autostart},
          std::pair{english ? kTrayNotificationsCommand : kTrayNotificationsCommandCn, notices}}) {
        if (QAction* action = trayMenu_.actionFor(command)) {
            action->setCheckable(true);
            action->setChecked(on);
        }
    }
    tray_.updateMenu();
}

bool BackgroundChoices::runCommand(int command) {
    if (isAutostartCommand(command))
        toggleStartWithDesktop();
    else if (isNotificationsCommand(command))
        toggleNotifications();
    else
        return false;
    // The marks are read again even when the toggle returned early. A checkable QAction flips its
    // own mark when triggered, so reading the files restores the real state after a refusal, a
    // closed app or a failed write.
    showChecks();
    return true;
}

void BackgroundChoices::toggleStartWithDesktop() {
    if (state_.closed)
        return;
    if (!autostartFolder_) {
        messages_.showMessage(
            autostartFailedMessage(state_.language, QStringLiteral("no home folder")).toStdU16String());
        return;
    }
    const platform::AutostartFile file(*autostartFolder_);
    const platform::AutostartState now = file.state();
    // The new state is the opposite of what the file shows now, not of the menu's mark.
    const bool turnOn = !platform::startsWithDesktop(now);
    const QString path = QString::fromStdString(file.path().string());
    bool force = false;
    if (platform::userOwnsEntry(now)) {
        // Never silently: the user's own file goes only when the user says so.
        const QString question = turnOn ? replaceUserAutostartQuestion(state_.language, path)
                                        : removeUserAutostartQuestion(state_.language, path);
        // The app may have closed while the question was shown, so state_.closed is checked again
        // before anything is written.
        if (!confirm_ || !confirm_(question) || state_.closed)
            return;
        // force is set only after the user has agreed to replace or remove their own entry.
        force = true;
    }
    const platform::AutostartResult result = turnOn ? file.enable(program_, force) : file.disable(force);
    if (!result.ok())
        messages_.showMessage(
            autostartFailedMessage(state_.language, QString::fromStdString(result.why)).toStdU16String());
}

void BackgroundChoices::toggleNotifications() {
    if (state_.closed)
        return;
    DriverOptions options(ini_, state_.exeDir);
    // The new value is the opposite of what the file holds at this moment.
    const SaveResult saved = options.setNotificationsOn(!options.notificationsOn());
    if (!saved.ok())
        messages_.showMessage(saveFailureMessage(state_.language, saved));
}

} // namespace zeb::gui
