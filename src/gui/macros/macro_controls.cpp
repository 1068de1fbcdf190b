/*
 * Creates the advanced page's four child controls on demand, forwards what the user does to them
 * into the macros' view model, and redraws them from that view. Each user action writes into
 * MacroPanelView or goes through the panel or the event list, and then syncFromView pushes the
 * whole view back into the widgets; it repeats the pass when a control reports in the middle of
 * one. Every signal connection uses the QObject held in connections_ as its context, so resetting
 * that object before the widgets are deleted cuts them off from this class. A right-button release
 * becomes an EventListClick built from the event list's viewport; the context menu only notes its
 * command, which runs after the menu has closed.
 */
#include "gui/macros/macro_controls.h"

#include "core/app/sinks.h"
#include "gui/macros/context_commands.h"
#include "gui/macros/editable_list_box.h"
#include "gui/qt_geometry.h"
#include "gui/skin/zeb_menu.h"
#include "gui/ui/paint_renderer.h"

#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace zeb::gui {

namespace {

// White text on black, as the main window colours its child controls; a disabled control greys its text.
void colourWhiteOnBlack(QWidget& widget) {
    // The background roles are set for every colour group, so the control stays black even when
    // disabled; only the text roles differ between groups.
    QPalette palette = widget.palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase}) {
        palette.setColor(QPalette::All, role, Qt::black);
    }
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText}) {
        palette.setColor(QPalette::Active, role, Qt::white);
        palette.setColor(QPalette::Inactive, role, Qt::white);
        palette.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    }
    widget.setPalette(palette);
    // With auto-fill the widget paints its black background role itself instead of letting the
    // parent show through.
    widget.setAutoFillBackground(true);
}

// The edit is a child of `parent`, so Qt deletes it with the parent if this class has not done so
// first.
QLineEdit* makeEditBox(QWidget& parent, const char* name, const LayoutRect& rect) {
    auto* edit = new QLineEdit(&parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(toQRect(rect));
    colourWhiteOnBlack(*edit);
    return edit;
}

// One template serves both list types, so the event list gets the same name, geometry and colours
// as the macro list while keeping its CEditableListBox type.
template <class List> List* makeListBox(QWidget& parent, const char* name, const LayoutRect& rect) {
    auto* list = new List(&parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(toQRect(rect));
    colourWhiteOnBlack(*list);
    return list;
}

// QLineEdit::setText clears the selection and moves the cursor to the end, so the text is only set
// when it differs; otherwise every sync would disturb a user in the middle of typing.
void setTextIfOther(QLineEdit& edit, const std::u16string& text) {
    const QString shown = toQString(text);
    if (edit.text() != shown)
        edit.setText(shown);
}

} // namespace

// Both fonts are built once here, so a language switch only has to choose between them in
// syncOnce.
MacroControls::MacroControls(QWidget& mainWindow, AppState& state, const SkinLayout& layout, MacroSubsystem& macros,
                             WindowSink& window, CZebMenu& contextMenu)
    : mainWindow_(mainWindow), state_(state), layout_(layout), macros_(macros), window_(window),
      contextMenu_(contextMenu), englishFont_(englishTextFont()), chineseFont_(chineseTextFont()) {
    // The command is only noted while the menu is open; it runs once the menu has closed.
    contextMenu_.setCommandHandler([this](int command) { chosenCommand_ = command; });
}

MacroControls::~MacroControls() {
    destroy();
    // The menu outlives this object, so its handler, which captures `this`, is cleared.
    contextMenu_.setCommandHandler({});
}

void MacroControls::create() {
    if (exists())
        return;
    const ControlRects& rects = layout_.controlRects;
    repeatCountEdit_ = makeEditBox(mainWindow_, "RepeatCountEdit", rects.repeatCountEdit);
    macroNameEdit_ = makeEditBox(mainWindow_, "MacroNameEdit", rects.macroNameEdit);
    macroList_ = makeListBox<ControlListBox>(mainWindow_, "MacroList", rects.macroList);
    eventList_ = makeListBox<CEditableListBox>(mainWindow_, "EventList", rects.eventList);
    // The font follows the current language; syncOnce checks it again on every pass.
    const QFont& font = isEnglish(state_.language) ? englishFont_ : chineseFont_;
    for (QWidget* control : std::initializer_list<QWidget*>{repeatCountEdit_, macroNameEdit_, macroList_, eventList_}) {
        control->setFont(font);
        control->show();
    }
    connectControls();
}

void MacroControls::connectControls() {
    // Replacing connections_ drops any connections an earlier context object held.
    connections_ = std::make_unique<QObject>();
    QObject* context = connections_.get();
    MacroPanelView& view = macros_.view;
    QObject::connect(macroNameEdit_, &QLineEdit::textEdited, context,
                     [&view](const QString& text) { view.nameText = text.toStdU16String(); });
    QObject::connect(repeatCountEdit_, &QLineEdit::textEdited, context,
                     [&view](const QString& text) { view.repeatText = text.toStdU16String(); });
    // The panel may change more of the view than the selection (the name, the repeat text, the
    // event rows), so the controls are synced straight afterwards.
    QObject::connect(macroList_, &ControlListBox::rowChosen, context, [this](int row) {
        macros_.panel.onMacroListRowClicked(row);
        syncFromView();
    });
    // A row chosen in the event list is only shown; the context menu acts on the row of the right-click.
    QObject::connect(eventList_, &ControlListBox::rowChosen, context, [&view](int row) { view.eventList.select(row); });
    // Typed text is stored only while the view has a row edit open; otherwise it is dropped.
    QObject::connect(eventList_, &CEditableListBox::editTextChanged, context, [&view](const QString& text) {
        if (view.rowEdit)
            view.rowEdit->text = text.toStdU16String();
    });
    QObject::connect(eventList_, &CEditableListBox::endEditRequested, context, [this](bool keep) { endRowEdit(keep); });
}

void MacroControls::destroy() {
    if (!exists()) {
        connections_.reset();
        return;
    }
    // An open row edit ends keeping its text, as destroy promises, and the main window is asked to
    // repaint.
    if (macros_.view.rowEdit) {
        macros_.eventList.endEdit(true);
        window_.invalidateMainWindow();
    }
    // Nothing the controls report while they go away reaches the view.
    connections_.reset();
    eventList_->closeEditBox();
    // QPointer::data() is null when the main window has already deleted the control, and deleting
    // null does nothing.
    delete repeatCountEdit_.data();
    delete macroNameEdit_.data();
    delete macroList_.data();
    // The event list goes last, and exists() reads only eventList_, so exists() stays true until
    // every control is gone.
    delete eventList_.data();
}

void MacroControls::syncFromView() {
    if (!exists())
        return;
    // A control that reports while it is being set (a focus change closing a row edit) asks for another
    // pass instead of starting one inside this one.
    if (syncing_) {
        syncAgain_ = true;
        return;
    }
    syncing_ = true;
    // A report during syncOnce only sets syncAgain_, and the loop runs syncOnce again. It stops
    // after a pass with no report, or when a pass has left the controls destroyed.
    do {
        syncAgain_ = false;
        syncOnce();
    } while (syncAgain_ && exists());
    syncing_ = false;
}

void MacroControls::syncOnce() {
    const MacroPanelView& view = macros_.view;
    const QFont& font = isEnglish(state_.language) ? englishFont_ : chineseFont_;
    for (QWidget* control : std::initializer_list<QWidget*>{repeatCountEdit_, macroNameEdit_, macroList_, eventList_})
        if (control->font() != font)
            control->setFont(font);

    // Rows come before the selection because a refill in setRows drops the selection; selecting
    // first would be undone.
    macroList_->setRows(view.macroList.rows);
    macroList_->setSelectedRow(view.macroList.selected);
    setTextIfOther(*macroNameEdit_, view.nameText);
    setTextIfOther(*repeatCountEdit_, view.repeatText);
    // The repeat box greys its text when disabled, through the Disabled text colour set in
    // colourWhiteOnBlack.
    repeatCountEdit_->setEnabled(view.repeatBoxEnabled);

    // New rows leave an open box over a row that no longer exists; it is opened again below if the view
    // still has an edit.
    if (eventList_->setRows(view.eventList.rows))
        eventList_->closeEditBox();
    eventList_->setSelectedRow(view.eventList.selected);
    if (view.rowEdit) {
        const QString text = toQString(view.rowEdit->text);
        // The box is reopened only when it is missing, over another row, or showing other text.
        // For example, the user types "50": editTextChanged stores "50" in rowEdit->text, the box
        // already shows "50", so it is left alone and keeps its cursor.
        if (!eventList_->editBox() || eventList_->editedItem() != view.rowEdit->row ||
            eventList_->editBox()->text() != text)
            eventList_->beginEdit(view.rowEdit->row, text);
    } else {
        eventList_->closeEditBox();
    }
    // The focus request comes last because beginEdit gives the keyboard focus to the edit box, and
    // a requested control must end up holding it.
    applyFocusRequest();
}

void MacroControls::applyFocusRequest() {
    const MacroControl request = macros_.view.focusRequest;
    // The request is cleared before any setFocus, so a sync started by the focus change cannot
    // apply it a second time.
    macros_.view.focusRequest = MacroControl::None;
    switch (request) {
    case MacroControl::MacroList:
        macroList_->setFocus(Qt::OtherFocusReason);
        break;
    case MacroControl::NameBox:
        macroNameEdit_->setFocus(Qt::OtherFocusReason);
        break;
    case MacroControl::RepeatBox:
        repeatCountEdit_->setFocus(Qt::OtherFocusReason);
        break;
    case MacroControl::EventList:
        eventList_->setFocus(Qt::OtherFocusReason);
        break;
    case MacroControl::None:
        break;
    }
}

void MacroControls::endRowEdit(bool keep) {
    macros_.eventList.endEdit(keep);
    syncFromView();
}

void MacroControls::onRightButtonUp(QPoint globalPos) {
    if (!exists())
        return;
    // The client area of the list box is its viewport: the rows without the scroll bar.
    const QWidget* viewport = eventList_->viewport();
    // The viewport's rectangle is given in screen pixels, the same as the click. For example, a
    // viewport at screen (100, 200) of size 150×80 gives left 100, top 200, right 250, bottom 280.
    const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
    const EventListClick click{globalPos.x(),
                               globalPos.y(),
                               origin.x(),
                               origin.y(),
                               origin.x() + viewport->width(),
                               origin.y() + viewport->height(),
                               eventList_->rowHeight(),
                               eventList_->firstVisibleRow()};
    // The click updates the event list's state whether or not a menu will open, so the controls
    // are synced in both cases.
    const bool opens = macros_.eventList.onRightClick(click);
    syncFromView();
    QMenu* menu = contextMenu_.menu();
    if (!opens || !menu)
        return;
    // Cleared before exec so that a command noted earlier cannot run after this menu.
    chosenCommand_.reset();
    // exec blocks until the menu closes; meanwhile the handler installed in the constructor only
    // stores the chosen id.
    menu->exec(globalPos);
    if (const std::optional<int> command = std::exchange(chosenCommand_, std::nullopt))
        onContextCommand(*command);
}

bool MacroControls::onContextCommand(int command) {
    const std::optional<ContextCommand> found = findContextCommand(command);
    // An unknown id returns false so the caller can pass it to another handler.
    if (!found)
        return false;
    switch (found->action) {
    case ContextAction::Insert:
        macros_.eventList.insertEvent(found->place, found->key, found->kind);
        break;
    case ContextAction::ModifyDelay:
        macros_.eventList.modifyDelay();
        break;
    case ContextAction::Delete:
        macros_.eventList.deleteEvent();
        break;
    }
    syncFromView();
    // The counters of cells 38 and 39 change with the rows, also when a macro loses its last event.
    window_.invalidateMainWindow();
    return true;
}

} // namespace zeb::gui
