/*
 * Gives Qt accessible interfaces for the painted main window. mainWindowFactory, installed once,
 * answers for CZEB_GMouseDlg with MainWindowAccessible and passes every other object to
 * paintedItemsAccessible. The window interface lists the cells of accessibleCells() as its
 * children, in order. A child-control cell maps to the real widget's interface, and any other cell
 * to a CellAccessible from the registry, which makes one per CellRef and registers it with Qt.
 * announceChanges and announceFocus send events only while QAccessible::isActive().
 */
#include "gui/ui/main_window_accessible.h"

#include "gui/qt_geometry.h"
#include "gui/qt_text.h"
#include "gui/ui/painted_items_accessible.h"
#include "gui/ui/painted_leaf_accessible.h"
#include "gui/ui/zeb_gmouse_dlg.h"

#include <QAccessibleWidget>
#include <QWindow>

#include <algorithm>

namespace zeb::gui {

namespace {

// PushButton and ChildControl both come out as Button.
QAccessible::Role roleOf(CellRole role) {
    switch (role) {
    case CellRole::RadioButton:
        return QAccessible::RadioButton;
    case CellRole::CheckBox:
        return QAccessible::CheckBox;
    case CellRole::PageTab:
        return QAccessible::PageTab;
    case CellRole::Slider:
        return QAccessible::Slider;
    case CellRole::PushButton:
    case CellRole::ChildControl:
        break;
    }
    return QAccessible::Button;
}

// One painted cell. It holds no state of its own: every question is answered from the window's state now,
// so it never says something the picture does not show.
class CellAccessible : public PaintedLeafAccessible<CZEB_GMouseDlg> {
public:
    CellAccessible(CZEB_GMouseDlg& window, CellRef ref) : PaintedLeafAccessible(&window), ref_(ref) {}

    // Name and Value come from describeCell. Value is given only when the description has one, as
    // an integer: a value of 5 gives "5". Any other text kind, or a cell not on the page shown,
    // gives an empty string.
    QString text(QAccessible::Text t) const override {
        const auto cell = shown();
        if (!cell)
            return {};
        const CellDescription d = window_->describeCell(*cell);
        if (t == QAccessible::Name)
            return toQString(d.name);
        if (t == QAccessible::Value && d.value)
            return QString::number(*d.value);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The cell's rectangle is in window client pixels; only its top-left corner is mapped to the
    // screen, and its size is kept.
    QRect rect() const override {
        const auto cell = shown();
        if (!cell)
            return {};
        return QRect(window_->mapToGlobal(toQRect(cell->rect).topLeft()), toQRect(cell->rect).size());
    }
    QAccessible::Role role() const override {
        const auto cell = shown();
        return cell ? roleOf(cell->role) : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto cell = shown();
        if (!cell) {
            s.invisible = true; // a cell of a page not shown now
            return s;
        }
        const CellDescription d = window_->describeCell(*cell);
        // Every flag is recomputed from describeCell on each call. Only page tabs are selectable.
        s.focusable = true;
        s.focused = window_->cellHasFocus(ref_);
        s.checkable = d.states.checkable;
        s.checked = d.states.checked;
        s.selectable = cell->role == CellRole::PageTab;
        s.selected = d.states.selected;
        s.disabled = !d.states.enabled;
        return s;
    }
    // Only the action interface is offered; every other interface type gives null.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Only the single press action is acted on, and a call after the window is gone is ignored.
    void doAction(const QString& name) override {
        if (name != pressAction() || !window_)
            return;
        // Later, from the event loop: a click may run a modal dialog (the left-button warning), which must
        // not hold the screen reader's call open.
        QMetaObject::invokeMethod(
            window_.data(),
            [w = window_, ref = ref_] {
                // The window is checked again when the queued call runs, since it may have been
                // destroyed in between.
                if (w)
                    w->activateCell(ref);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Looks the cell up by CellRef in the current page's list on every query, so a cell of a page
    // not shown yields nullopt.
    std::optional<ClickCell> shown() const {
        if (!window_)
            return std::nullopt;
        const std::vector<ClickCell> cells = window_->accessibleCells();
        const auto at = positionIn(cells, ref_);
        return at ? std::optional<ClickCell>(cells[*at]) : std::nullopt;
    }

    CellRef ref_;
};

// The main window: its children are the cells of the page shown and, on the advanced page, its child
// controls, in reading order.
class MainWindowAccessible : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(CZEB_GMouseDlg* window) : QAccessibleWidget(window, QAccessible::Window) {}

    // The count and the children are rebuilt from accessibleCells() at each call, so an index
    // stays valid only while the page shown stays the same.
    int childCount() const override { return static_cast<int>(dlg()->accessibleCells().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<ClickCell> cells = dlg()->accessibleCells();
        if (index < 0 || index >= static_cast<int>(cells.size()))
            return nullptr;
        return interfaceOf(cells[static_cast<std::size_t>(index)]);
    }
    // Compares with the interface each cell would give. For a painted cell, this can create and
    // register that interface through the registry.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<ClickCell> cells = dlg()->accessibleCells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (interfaceOf(cells[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    // x and y are screen pixels. The first cell in list order whose rectangle contains the point
    // is returned.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = dlg()->mapFromGlobal(QPoint(x, y));
        for (const ClickCell& cell : dlg()->accessibleCells())
            if (toQRect(cell.rect).contains(p))
                return interfaceOf(cell);
        return nullptr;
    }
    // A child control is the focus child only when its widget has Qt focus; a painted cell only
    // when cellHasFocus holds.
    QAccessibleInterface* focusChild() const override {
        for (const ClickCell& cell : dlg()->accessibleCells()) {
            if (cell.role == CellRole::ChildControl) {
                QWidget* control = dlg()->childControl(static_cast<MacroControl>(cell.ref.index));
                if (control && control->hasFocus())
                    return QAccessible::queryAccessibleInterface(control);
            } else if (dlg()->cellHasFocus(cell.ref)) {
                return interfaceOf(cell);
            }
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // The window's title is its accessible name; other texts come as for any widget.
        return t == QAccessible::Name ? dlg()->windowTitle() : QAccessibleWidget::text(t);
    }

private:
    CZEB_GMouseDlg* dlg() const { return static_cast<CZEB_GMouseDlg*>(widget()); }
    QAccessibleInterface* interfaceOf(const ClickCell& cell) const {
        if (cell.role == CellRole::ChildControl) {
            QWidget* control = dlg()->childControl(static_cast<MacroControl>(cell.ref.index));
            return control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        }
        return dlg()->accessibleRegistry().cell(cell);
    }
};

// Whatever paintedItemsAccessible returns for other objects, null included, is returned as is.
QAccessibleInterface* mainWindowFactory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<CZEB_GMouseDlg*>(object))
        return new MainWindowAccessible(window);
    return paintedItemsAccessible(object);
}

} // namespace

void installMainWindowAccessibility() {
    // The function-local static runs installFactory only on the first call; later calls do
    // nothing.
    static const bool installed = [] {
        QAccessible::installFactory(mainWindowFactory);
        return true;
    }();
    (void)installed;
}

// Deleting each registered id here leaves no cell interface registered with Qt once the registry
// is gone.
CellAccessibleRegistry::~CellAccessibleRegistry() {
    for (const auto& [ref, id] : ids_)
        QAccessible::deleteAccessibleInterface(id);
}

// The lookup is linear and keyed by CellRef alone; the cell's rectangle and role play no part in
// it.
QAccessibleInterface* CellAccessibleRegistry::cell(const ClickCell& cell) {
    for (const auto& [ref, id] : ids_)
        if (ref == cell.ref)
            return QAccessible::accessibleInterface(id);
    // registerAccessibleInterface hands the interface to Qt. The id is kept for later lookups and
    // for the destructor.
    auto* made = new CellAccessible(window_, cell.ref);
    ids_.emplace_back(cell.ref, QAccessible::registerAccessibleInterface(made));
    return made;
}

void CellAccessibleRegistry::announceChanges() {
    if (!QAccessible::isActive())
        return;
    // Child controls are left out, so now holds painted cells only.
    std::vector<std::pair<CellRef, CellDescription>> now;
    for (const ClickCell& c : window_.accessibleCells())
        if (c.role != CellRole::ChildControl)
            now.emplace_back(c.ref, window_.describeCell(c));
    // The page counts as the same when it has the same refs in the same order. After a page
    // change, for example from 12 cells to 20, no event is sent and only the new page is
    // remembered.
    const bool samePage =
        now.size() == heard_.size() && std::equal(now.begin(), now.end(), heard_.begin(),
                                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    if (samePage) {
        const std::vector<ClickCell> cells = window_.accessibleCells();
        for (std::size_t i = 0; i < now.size(); ++i) {
            const CellDescription& was = heard_[i].second;
            const CellDescription& is = now[i].second;
            if (was == is)
                continue;
            // Index i of now need not be index i of cells, because controls were left out, so the
            // ref is found again in cells.
            QAccessibleInterface* iface = cell(cells[*positionIn(cells, now[i].first)]);
            // Only the flags that changed are set, so one event can report, for example, a check
            // box that turned on and became enabled.
            QAccessible::State changed;
            changed.checked = was.states.checked != is.states.checked;
            changed.selected = was.states.selected != is.states.selected;
            changed.disabled = was.states.enabled != is.states.enabled;
            if (changed.checked || changed.selected || changed.disabled) {
                QAccessibleStateChangeEvent event(iface, changed);
                QAccessible::updateAccessibility(&event);
            }
            if (was.name != is.name) {
                QAccessibleEvent event(iface, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
            if (was.value != is.value) {
                // A value that went away is sent as 0.
                QAccessibleValueChangeEvent event(iface, is.value ? *is.value : 0);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    // Stored even when nothing was sent, so the next call compares against this state.
    heard_ = std::move(now);
}

void CellAccessibleRegistry::announceFocus(CellRef ref) {
    if (!QAccessible::isActive())
        return;
    const std::vector<ClickCell> cells = window_.accessibleCells();
    const auto at = positionIn(cells, ref);
    // A ref not on the page shown, or a child control, sends nothing.
    if (!at || cells[*at].role == CellRole::ChildControl)
        return;
    QAccessibleEvent event(cell(cells[*at]), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace zeb::gui
