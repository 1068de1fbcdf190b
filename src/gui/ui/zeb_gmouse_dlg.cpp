#include "gui/ui/zeb_gmouse_dlg.h"

#include "core/ui/cell_ids.h"
#include "core/ui/hit_test.h"
#include "core/ui/paint_steps.h"
#include "gui/desktop/termination_signals.h"
#include "gui/program/main_window_texts.h"
#include "gui/program/qt_sinks.h"
#include "gui/program/zeb_gmouse_app.h"
#include "gui/qt_geometry.h"
#include "gui/qt_text.h"
#include "gui/ui/about_dialog.h"
#include "gui/ui/file_dialog.h"
#include "gui/ui/warning_dialog.h"
#include "platform/linux/autostart_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace zeb::gui {

namespace {

// What the window system's minimise command is called in the system menu.
constexpr int kMinimizeCommand = 0xF020;

// Where the session's autostart entries live for this process's user.
std::optional<std::filesystem::path> userAutostartFolder() {
    const UserEnvironment user = currentUserEnvironment();
    return platform::autostartFolder(user.xdgConfigHome, user.home, user.passwordHome);
}

Point toPoint(const QPointF& p) {
    return {static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())};
}

} // namespace

CZEB_GMouseDlg::CZEB_GMouseDlg(Driver& driver, WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), driver_(driver), state_(driver.state()),
      layout_(driver.layout()), services_(std::move(services)), names_(layout_.functionNames, driver.macros().macros),
      images_(state_.skinsDir), english_(englishTextFont()), chinese_(chineseTextFont()),
      renderer_(images_, english_, chinese_),
      controller_(state_, window_, layout_, driver.config(), driver.macros().panel, driver.animations(), *this,
                  driver.messages()),
      tray_(*this, trayMenu_, driverIcon()) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole window: nothing to erase
    setAttribute(Qt::WA_NoSystemBackground);
    makeCutWindowTranslucent(*this); // main_mask.jpg cuts it
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    installMainWindowAccessibility();

    QAction* minimize = systemMenu_.addAction(QStringLiteral("Minimize"));
    minimize->setData(kMinimizeCommand);
    exitAction_ = systemMenu_.addAction(exitDriverText(state_.language));
    exitAction_->setData(kCloseCommand);
    systemMenu_.addSeparator();
    appProfilesAction_ = systemMenu_.addAction(toQString(appProfilesMenuText(state_.language)));
    appProfilesAction_->setData(kAppProfilesCommand);
    QAction* about = systemMenu_.addAction(QStringLiteral("&About ZEB_GMouse..."));
    about->setData(kAboutCommand);
    background_ = std::make_unique<BackgroundChoices>(
        state_, driver_.messages(), services_.confirm ? services_.confirm : [this](const QString& question) {
            const DialogScope open(*this);
            return QMessageBox::question(this, programName(), question) == QMessageBox::Yes;
        },
        services_.program.empty() ? currentExecutable(nullptr) : services_.program, userAutostartFolder(), systemMenu_,
        about, trayMenu_, tray_);
    connect(&systemMenu_, &QMenu::triggered, this, [this](QAction* action) { runCommand(action->data().toInt()); });

    trayMenu_.setCommandHandler([this](int command) { runCommand(command); });
    followedNoteTimer_.setSingleShot(true);
    followedNoteTimer_.setInterval(kFollowedProfileNoteTime);
    connect(&followedNoteTimer_, &QTimer::timeout, this, &CZEB_GMouseDlg::endFollowedProfileNote);
    nextLoginNoteTimer_.setSingleShot(true);
    nextLoginNoteTimer_.setInterval(kNextLoginNoteTime);
    connect(&nextLoginNoteTimer_, &QTimer::timeout, this, [this] { showNextLoginNote(false); });
    if (services_.gnomeExtension)
        connect(services_.gnomeExtension, &GnomeFocusExtension::nextLoginNoted, this,
                [this] { showNextLoginNote(true); });
    driver_.attachView(*this);
}

CZEB_GMouseDlg::~CZEB_GMouseDlg() {
    closeFunctionPopup();
    driver_.detachView();
}

bool CZEB_GMouseDlg::initialise(bool hidden) {
    setWindowIcon(driverIcon());
    const Driver::StartOutcome outcome = driver_.start();
    applyTitle(); // in the language the start-up read
    if (outcome != Driver::StartOutcome::Running)
        return false; // nothing is sent, saved or set after the close routine
    createMacroControlObjects();
    shape_ = ShapeMainWindow(*this, images_, layout_);
    attachMenus();
    qApp->installEventFilter(this);
    if (hidden) {
        tray_.startHidden();
        noteShown(); // never shown: nothing blinks for it
    } else {
        show();
    }
    return true;
}

void CZEB_GMouseDlg::attachMenus() {
    AttachMenus(contextMenu_, trayMenu_, state_.language);
    background_->menusAttached(); // and with it the menu a D-Bus tray shows, which follows the language
}

void CZEB_GMouseDlg::applyTitle() {
    setWindowTitle(mainWindowTitle(state_.language));
    exitAction_->setText(exitDriverText(state_.language));
    appProfilesAction_->setText(toQString(appProfilesMenuText(state_.language)));
}

void CZEB_GMouseDlg::SwitchLanguage(Language language) {
    driver_.switchLanguage(language); // the driver tells the window (languageSwitched) when it switched
}

void CZEB_GMouseDlg::languageSwitched() {
    if (state_.currentPage == SkinPage::Advanced)
        invalidate(RepaintArea::WholeWindow);
    attachMenus();
    applyTitle();
    syncMacroControls(); // the other language's macros, and its font
    nameChildControls();
    accessible_.announceChanges(); // the names of the other language
    if (appProfiles_)
        appProfiles_->setLanguage(state_.language);
}

// --- Recording ---

void CZEB_GMouseDlg::recordKey(const KeyMessage& message) {
    driver_.macros().recorder.recordKeyMessage(message);
    syncMacroControls();
}

void CZEB_GMouseDlg::keyCaptureFailed() {
    MacroSubsystem& macros = driver_.macros();
    if (macros.recorderState.recording) {
        macros.panel.onAdvancedCell(advanced_cells::kRecordCell); // the record cell again: stop
        syncMacroControls();
        invalidate(RepaintArea::WholeWindow);
    }
    driver_.messages().showMessage(keyboardBusyMessage(state_.language));
}

// --- Ending ---

void CZEB_GMouseDlg::driverEnded() {
    followedNoteTimer_.stop();
    nextLoginNoteTimer_.stop();
    tray_.RemoveTrayIcon();
    closeFunctionPopup();
    destroyMacroControls();
    hide();
    Q_EMIT ended();
    // A message box, a file dialog or the left-button warning open now returns as if cancelled; the flow
    // that opened it finds the driver closed and goes no further.
    rejectOpenDialogs();
    // Queued: at start-up the event loop does not run yet, and a quit now would be lost.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void CZEB_GMouseDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    noteShown();
}

void CZEB_GMouseDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    noteShown();
}

void CZEB_GMouseDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        noteShown();
}

void CZEB_GMouseDlg::noteShown() {
    const bool shown = isVisible() && !isMinimized();
    if (state_.windowShown.exchange(shown) == shown || !shown || state_.closed)
        return;
    if (!state_.armed && state_.currentPage == SkinPage::Main)
        driver_.animations().startPromptBlink();
    if (state_.currentPage == SkinPage::Color)
        driver_.animations().startLedPreview();
}

void CZEB_GMouseDlg::closeEvent(QCloseEvent* event) {
    event->ignore(); // the close routine hides the window and ends the program itself
    driver_.close();
}

void CZEB_GMouseDlg::restoreFromOtherStart() {
    driver_.bringBackWindow();
}

void CZEB_GMouseDlg::bringBack() {
    // Hidden to the tray or minimised: back as the icon's Show Window does, so no stale icon stays.
    tray_.ShowFromTray();
}

// --- Commands ---

void CZEB_GMouseDlg::runCommand(int command) {
    if ((command & ~0xF) == kAboutCommand) {
        const DialogScope open(*this);
        CAboutDlg about(this);
        about.exec();
        return;
    }
    switch (command) {
    case kAppProfilesCommand:
    case kTrayAppProfilesCommand:
    case kTrayAppProfilesCommandCn:
        openAppProfiles();
        break;
    case kMinimizeCommand:
        showMinimized();
        break;
    case kTrayShowCommand:
    case kTrayShowCommandCn:
        tray_.ShowFromTray();
        break;
    case kCloseCommand:
    case kTrayExitCommand:
    case kTrayExitCommandCn:
        driver_.close();
        break;
    default:
        background_->runCommand(command);
        break;
    }
}

void CZEB_GMouseDlg::openSystemMenu(QPoint screenPos) {
    systemMenu_.popup(screenPos);
}

void CZEB_GMouseDlg::openAppProfiles() {
    if (appProfiles_) {
        appProfiles_->show();
        appProfiles_->raise();
        appProfiles_->activateWindow();
        return;
    }
    if (state_.closed)
        return;
    // Not modal: the window stays usable beside it. It goes when it is closed, or with the driver's end
    // (rejectOpenDialogs).
    appProfiles_ = new AppProfilesDialog(driver_, state_.language, services_.nativeWindowsUnseen, this);
    appProfiles_->followExtension(services_.gnomeExtension);
    appProfiles_->setAttribute(Qt::WA_DeleteOnClose);
    dialogOpened();
    connect(appProfiles_, &QDialog::finished, this, &CZEB_GMouseDlg::dialogClosed);
    appProfiles_->show();
}

void CZEB_GMouseDlg::dialogOpened() {
    if (openDialogs_++ == 0)
        driver_.setDialogOpen(true);
}

void CZEB_GMouseDlg::dialogClosed() {
    if (openDialogs_ > 0 && --openDialogs_ == 0)
        driver_.setDialogOpen(false);
}

// --- The status line's note ---

void CZEB_GMouseDlg::profileFollowedApplication(std::int32_t profile, const std::string& application) {
    window_.followedProfile = profile;
    window_.followedApplication = QString::fromStdString(application).toStdU16String();
    followedNoteTimer_.start(); // a note still shown gives way to this one, for the whole time
    repaintStatusLine();
}

void CZEB_GMouseDlg::endFollowedProfileNote() {
    window_.followedProfile = 0;
    window_.followedApplication.clear();
    repaintStatusLine();
}

void CZEB_GMouseDlg::showNextLoginNote(bool shown) {
    window_.nextLoginNote = shown;
    if (shown)
        nextLoginNoteTimer_.start();
    repaintStatusLine();
}

void CZEB_GMouseDlg::repaintStatusLine() {
    const QRegion region(toQRect(layout_.mainCells[main_cells::kStatusCell].rect()));
    pendingRepaint_ += region;
    update(region);
}

bool CZEB_GMouseDlg::onNoCell(Point point) const {
    const bool mainPage = state_.currentPage == SkinPage::Main;
    return HitTest(layout_.mainCells, mainPage ? kMainHitLast : kHeaderHitLast, point) == kNoCell &&
           HitTest(layout_.lightingCells, kLightingHitLast, point) == kNoCell &&
           HitTest(layout_.advancedCells, kAdvancedHitLast, point) == kNoCell;
}

// --- Painting ---

PaintPlan CZEB_GMouseDlg::paintPlan() {
    AdvancedPanelLook look;
    if (state_.currentPage == SkinPage::Advanced) {
        const MacroSubsystem& macros = driver_.macros();
        look = advancedPanelLook(macros.panel);
        look.recordingWindowKeysOnly = macros.recorderState.recording && driver_.keyCapture().capturesWindowKeysOnly();
    }
    const PaintInput input{state_, window_, driver_.animation(), layout_, names_, look};
    return composeMainWindow(input);
}

QImage CZEB_GMouseDlg::renderPicture() {
    return renderer_.render(paintPlan(), shape_.size);
}

void CZEB_GMouseDlg::paintEvent(QPaintEvent* event) {
    pendingRepaint_ -= event->region(); // painted now, whoever asked: updateNow has nothing left to do there
    if (takeMenuCloseRequest(window_))
        closeFunctionPopup();
    const QImage picture = renderPicture();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    accessible_.announceChanges(); // whatever changed what is painted, a screen reader hears it
}

void CZEB_GMouseDlg::invalidate(RepaintArea area) {
    const QRegion region = area == RepaintArea::RepaintRegion ? shape_.RepaintRegion : QRegion(rect());
    pendingRepaint_ += region;
    update(region);
}

void CZEB_GMouseDlg::showChanges() {
    invalidate(RepaintArea::WholeWindow);
    updateNow();
    accessible_.announceChanges(); // also while the window is hidden and paints nothing
}

void CZEB_GMouseDlg::updateNow() {
    syncMacroControls();
    if (pendingRepaint_.isEmpty() || !isVisible())
        return;
    const QRegion region = pendingRepaint_;
    pendingRepaint_ = QRegion();
    repaint(region);
}

void CZEB_GMouseDlg::invalidateMainWindow() {
    // Any thread: the repaint is queued to the window thread.
    // A hidden window paints nothing, so the screen reader is told here too (a DPI press on the mouse).
    QMetaObject::invokeMethod(
        this,
        [this] {
            update(state_.currentPage == SkinPage::Advanced ? shape_.RepaintRegion : QRegion(rect()));
            accessible_.announceChanges();
        },
        Qt::QueuedConnection);
}

void CZEB_GMouseDlg::invalidatePromptBlink() {
    // Any thread. Only the status line and the prompted button's zone change, so only they are repainted;
    // a hidden or minimised window paints nothing (the next show paints it whole). The repaint is done at
    // once rather than through update(), whose update timer would wake the window thread a second time
    // per blink.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible() || isMinimized())
                return;
            QRegion area;
            for (const LayoutRect& r : promptBlinkArea(layout_, state_.currentPage, state_.promptButton))
                area += toQRect(r);
            repaint(area);
        },
        Qt::QueuedConnection);
}

// --- Mouse and keyboard ---

void CZEB_GMouseDlg::mouseMoveEvent(QMouseEvent* event) {
    if (manualDrag_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    controller_.OnMouseMove(toPoint(event->position()));
    syncMacroControls();
}

void CZEB_GMouseDlg::mousePressEvent(QMouseEvent* event) {
    const Point point = toPoint(event->position());
    if (event->button() == Qt::LeftButton) {
        controller_.OnLButtonDown(point);
        syncMacroControls();
    } else if (event->button() == Qt::RightButton && onNoCell(point)) {
        openSystemMenu(event->globalPosition().toPoint());
    }
}

void CZEB_GMouseDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (manualDrag_) {
        // A drag ends with the button: the release is the move's, not a click's.
        manualDrag_ = false;
        return;
    }
    const bool cancel = window_.hoverMain == main_cells::kRevertAndHideCell;
    controller_.OnLButtonUp(toPoint(event->position()));
    afterClick(cancel);
}

void CZEB_GMouseDlg::afterClick(bool cancelled) {
    syncMacroControls();
    driver_.noteStatus(); // a profile button or the revert cell chose another profile
    if (cancelled)
        driver_.heldBackEnded(); // the edits are gone: a switch held back for them goes ahead
}

void CZEB_GMouseDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::AltModifier)) {
        openSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CZEB_GMouseDlg::eventFilter(QObject* watched, QEvent* event) {
    // The event list's context menu opens on a right-button release anywhere on the window thread (the
    // list accepts its mouse events, so they never reach this window); not while a recording runs.
    if (event->type() == QEvent::MouseButtonRelease && macroControls_ && macroControls_->exists() &&
        !driver_.macros().recorderState.recording && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release a control leaves unaccepted goes on to its parents and passes here again: once only.
        const std::pair<quint64, QPoint> release{mouse->timestamp(), mouse->globalPosition().toPoint()};
        if (mouse->button() == Qt::RightButton && release != lastRightRelease_ &&
            (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
            lastRightRelease_ = release;
            macroControls_->onRightButtonUp(release.second);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)) &&
            navigationKey(widget, *static_cast<QKeyEvent*>(event)))
            return true;
    }
    // Escape and Enter never end the driver, and F10 opens nothing, whichever of its windows has the focus.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_F10)
                return true;
            if (event->type() == QEvent::KeyPress &&
                (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CZEB_GMouseDlg::startWindowDrag(Point client) {
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove())
        return;
    manualDrag_ = true;
    dragOffset_ = QPoint(client.x, client.y);
}

// --- Requests of the click handling ---

Point CZEB_GMouseDlg::windowScreenOrigin() const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
}

void CZEB_GMouseDlg::minimise() {
    showMinimized();
}

void CZEB_GMouseDlg::hideToTray() {
    tray_.setTip(mainWindowTitle(state_.language));
    tray_.HideToTray();
}

WriteOutcome CZEB_GMouseDlg::writeAllSettings() {
    return driver_.writeAllSettings();
}

void CZEB_GMouseDlg::openWebPage(std::u16string_view address) {
    if (services_.openUrl) {
        services_.openUrl(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(toQString(address), QUrl::StrictMode));
}

std::optional<std::filesystem::path> CZEB_GMouseDlg::askFile(const FileDialogRequest& request) {
    std::optional<std::filesystem::path> file;
    {
        const DialogScope open(*this);
        file = services_.chooseFile ? services_.chooseFile(request) : runFileDialog(this, request);
    }
    // The driver ended while the dialog was open: whatever it answers, nothing is imported or exported.
    if (state_.closed)
        return std::nullopt;
    return file;
}

int CZEB_GMouseDlg::askLeftButtonWarning(Point origin) {
    const DialogScope open(*this);
    WarningDlg warning(images_, layout_, state_.language, QPoint(origin.x, origin.y), english_, chinese_);
    const int answer = warning.exec();
    // Ended while it was open (its result is then "cancelled", which would let the pop-up open): give up.
    return state_.closed ? kWarningGiveUp : answer;
}

void CZEB_GMouseDlg::openFunctionPopup(Point origin) {
    closeFunctionPopup();
    popup_ = new CMenuDlg(
        state_, window_, layout_, driver_.macros().macros, images_, english_, chinese_, [this] { repaint(); }, this);
    popup_->openAt(QPoint(origin.x, origin.y));
    if (window_.focusShown) {
        // Opened from the keyboard: the keys go to the pop-up, and come back to the function cell when it
        // closes (a choice or Escape).
        popup_->activateWindow();
        popup_->setFocus(Qt::OtherFocusReason);
        announcePaintedFocus(popup_.data(), popup_->currentRow() - 1);
        connect(popup_, &CMenuDlg::closed, this, [this] {
            activateWindow();
            setFocus(Qt::OtherFocusReason);
            accessible_.announceFocus(window_.focusCell);
        });
    }
}

void CZEB_GMouseDlg::closeFunctionPopup() {
    // Later, not now: this may run in a paint that a choice of the pop-up's own sub-menu asked for.
    if (popup_) {
        popup_->hide();
        popup_->deleteLater();
    }
    popup_ = nullptr;
}

void CZEB_GMouseDlg::createMacroControlObjects() {
    macroControls_ = std::make_unique<MacroControls>(*this, state_, layout_, driver_.macros(), *this, contextMenu_);
}

void CZEB_GMouseDlg::createMacroControls() {
    if (macroControls_)
        macroControls_->create();
    nameChildControls();
}

void CZEB_GMouseDlg::destroyMacroControls() {
    if (macroControls_)
        macroControls_->destroy();
}

void CZEB_GMouseDlg::syncMacroControls() {
    if (macroControls_)
        macroControls_->syncFromView();
    // Every way a recording stops passes here (the record cell, a page switch, a busy keyboard).
    const bool recording = driver_.macros().recorderState.recording;
    if (std::exchange(wasRecording_, recording) && !recording)
        driver_.heldBackEnded();
}

void CZEB_GMouseDlg::startLedPreview() {
    driver_.animations().startLedPreview();
}

} // namespace zeb::gui
