#include "core/macros/macro_model.h"
#include "core/ui/display_names.h"

#include "gui/skin/window_shape.h"
#include "gui/ui/function_popup.h"
#include "gui/ui/main_window_accessible.h"
#include "gui/ui/paint_renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace zeb::gui {

namespace {

// The window sizes the pop-ups were designed with; they stand in for a missing mask and normal picture so
// that a broken skin still gets working rows (texts on the neutral colour).
constexpr int kMenuFallbackWidth = 300;
constexpr int kMenuFallbackHeight = 300;
constexpr int kSubMenuFallbackWidth = 300;
constexpr int kSubMenuFallbackHeight = 400;

// Sizes the pop-up from its mask, else from its normal picture, else from the fallback size, and gives it
// the rectangular region of its rows (none at all without rows).
PopupGeometry shapePopupWindow(QWidget& popup, SkinImageStore& images, PopupKind kind, int divisor, int rows,
                               QSize fallback) {
    const PopupShape shape = ShapePopup(popup, images, popupPictureName(kind, PopupPicture::Mask), divisor, rows);
    PopupGeometry geometry{shape.width, shape.rowHeight, shape.height};
    if (shape.width <= 0 || shape.rowHeight <= 0) {
        const SkinImage normal = images.LoadSkinImage(popupPictureName(kind, PopupPicture::Normal));
        QSize size = normal.size();
        if (size.width() <= 0 || size.height() / divisor <= 0)
            size = fallback;
        geometry = zeb::popupGeometry(size.width(), size.height(), divisor, rows);
        applyWindowRegion(popup, QRegion(0, 0, geometry.width, geometry.height));
    }
    if (geometry.height > 0)
        popup.resize(geometry.width, geometry.height);
    return geometry;
}

QImage renderPopup(const PopupContext& context, PopupKind kind, const PopupGeometry& geometry,
                   const PopupRowState& rows, const std::vector<std::u16string>& texts) {
    if (geometry.width <= 0 || geometry.height <= 0)
        return {};
    auto picture = [&](PaintPicture which) {
        const PopupPicture p = which == PaintPicture::Over   ? PopupPicture::Over
                               : which == PaintPicture::Down ? PopupPicture::Down
                                                             : PopupPicture::Normal;
        return context.images.LoadSkinImage(popupPictureName(kind, p));
    };
    QImage surface = makeCompositionSurface(picture(PaintPicture::Normal), QSize(geometry.width, geometry.height));
    const TextFont font = isEnglish(context.state.language) ? TextFont::English : TextFont::Chinese;
    executeSteps(surface, composePopup(geometry, rows, texts, font), picture, context.english, context.chinese);
    return surface;
}

bool insideRows(const PopupGeometry& geometry, QPoint p) {
    return p.x() >= 0 && p.y() >= 0 && p.x() < geometry.width && p.y() < geometry.height;
}

Point toPoint(QPoint p) {
    return {p.x(), p.y()};
}

// The function the edited button holds now.
ButtonFunctionCode editedFunction(const PopupContext& context) {
    const int button = buttonOfFunctionCell(context.window.editedCell);
    return button != 0 ? context.state.settings.buttonFunction[static_cast<std::size_t>(button)].load() : 0;
}

// Row `from` moved by `step` within 1..rows, round; from no row the keyboard starts at `start` (else row 1).
std::int32_t stepRow(std::int32_t from, int step, std::int32_t rows, std::int32_t start) {
    if (rows <= 0)
        return kNoCell;
    if (from < 1 || from > rows)
        return start >= 1 && start <= rows ? start : 1;
    return (from - 1 + step + rows) % rows + 1;
}

std::vector<PaintedItem> rowItems(const PopupGeometry& geometry, const PopupRowState& rows,
                                  const std::vector<std::u16string>& texts, std::int32_t current, bool active,
                                  const std::function<void(std::int32_t)>& choose) {
    std::vector<PaintedItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i + 1);
        const LayoutRect r = popupRowRect(geometry, row);
        PaintedItem item;
        item.role = QAccessible::MenuItem;
        item.name = QString::fromStdU16String(texts[i]);
        item.rect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Before the first key the screen reader's focus is on the button's function, as the keyboard's
        // first step is.
        item.focused = active && (rows.hoverRow != kNoCell ? rows.hoverRow == row : current == row);
        item.checkable = true;
        item.checked = current == row;
        item.press = [choose, row] { choose(row); };
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

// --- CMenuDlg ---

CMenuDlg::CMenuDlg(AppState& state, MainWindowState& window, const SkinLayout& layout, const MacroSet& macros,
                   SkinImageStore& images, const QFont& english, const QFont& chinese,
                   std::function<void()> repaintMainNow, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), context_{
                                                              state,  window,  layout,  macros,
                                                              images, english, chinese, std::move(repaintMainNow)} {
    setWindowTitle(QString::fromLatin1(kTitle));
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole pop-up: nothing to erase
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    geometry_ = shapePopupWindow(*this, images, PopupKind::Functions, kPopupRowDivisor, kPopupRows,
                                 QSize(kMenuFallbackWidth, kMenuFallbackHeight));
    installMainWindowAccessibility(); // its rows are painted: a screen reader learns them from us
}

CMenuDlg::~CMenuDlg() {
    // The main window may destroy the pop-up from inside a sub-menu's choice (its immediate repaint); the
    // sub-menu must then outlive its own handler, so it leaves the pop-up and goes later.
    if (subMenu_ && subMenu_->choosing()) {
        CSubMenuDlg* sub = subMenu_.data();
        sub->hide();
        sub->setParent(nullptr);
        sub->deleteLater();
    }
}

void CMenuDlg::openAt(QPoint screenTopLeft) {
    move(screenTopLeft);
    show();
}

QImage CMenuDlg::render() const {
    const SkinAndMacroNames names(context_.layout.functionNames, context_.macros);
    return renderPopup(context_, PopupKind::Functions, geometry_, rows_, popupRowTexts(names));
}

void CMenuDlg::paintEvent(QPaintEvent*) {
    const QImage picture = render();
    if (!picture.isNull())
        QPainter(this).drawImage(0, 0, picture);
}

void CMenuDlg::refresh() {
    update();
    rebuildSubMenu();
}

void CMenuDlg::rebuildSubMenu() {
    if (subMenu_) {
        CSubMenuDlg* old = subMenu_.data();
        subMenu_.clear();
        old->hide();
        if (old->choosing())
            old->deleteLater();
        else
            delete old; // called from the pop-up's own handlers only: the sub-menu is not in one of its own
    }
    const std::int32_t row = rows_.hoverRow;
    if (row < kFirstSubMenuRow || row > kPopupRows || !isVisible())
        return;
    auto* sub = new CSubMenuDlg(*this, context_, row);
    subMenu_ = sub;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    sub->move(topLeft.x() + geometry_.width,
              subMenuTop(topLeft.y(), row, geometry_.rowHeight, context_.macros.macroCount));
    if (sub->rowGeometry().height > 0) // no macros: nothing to show beside row 9
        sub->show();
}

CSubMenuDlg* CMenuDlg::subMenuAt(QPoint global) const {
    if (!subMenu_ || !subMenu_->isVisible())
        return nullptr;
    return insideRows(subMenu_->rowGeometry(), subMenu_->mapFromGlobal(global)) ? subMenu_.data() : nullptr;
}

void CMenuDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!insideRows(geometry_, p)) {
        // Only while a button is held: the pointer is over another window.
        const QPoint global = event->globalPosition().toPoint();
        if (CSubMenuDlg* sub = subMenuAt(global))
            sub->pointerMovedTo(sub->mapFromGlobal(global));
        return;
    }
    if (rows_.moveTo(popupRowAt(geometry_, kPopupRows, toPoint(p))))
        refresh();
}

void CMenuDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !insideRows(geometry_, event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    rows_.rowPressed = true;
    refresh();
}

void CMenuDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    rows_.rowPressed = false;
    if (!insideRows(geometry_, event->position().toPoint())) {
        // Released over another window after a press here: it chooses there, never here.
        update();
        const QPoint global = event->globalPosition().toPoint();
        if (CSubMenuDlg* sub = subMenuAt(global)) {
            const QPoint local = sub->mapFromGlobal(global);
            sub->pointerMovedTo(local);
            sub->pointerReleasedAt(local); // may close and destroy this pop-up: nothing of it is used after
        }
        return;
    }
    refresh();
    const auto code = popupRowCode(rows_.hoverRow);
    if (!code)
        return; // rows 7..10 open their sub-menus; the line below the rows does nothing
    assignButtonFunction(context_.state.settings, context_.window.editedCell, *code);
    hide();
    deleteLater();
    // The new function name shows on the main window at once rather than at its next hover change.
    const auto repaint = context_.repaintMainNow;
    Q_EMIT closed();
    if (repaint)
        repaint();
}

std::int32_t CMenuDlg::currentRow() const {
    return rowOfCode(editedFunction(context_)).popupRow;
}

void CMenuDlg::chooseRow(std::int32_t row) {
    if (row < 1 || row > kPopupRows)
        return;
    rows_.moveTo(row);
    if (popupRowCode(row)) {
        rows_.rowPressed = false;
        const QPoint inRow(geometry_.width / 2, (row - 1) * geometry_.rowHeight + geometry_.rowHeight / 2);
        QMouseEvent release(QEvent::MouseButtonRelease, inRow, mapToGlobal(inRow), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        mouseReleaseEvent(&release); // the choice a release on the row makes
        return;
    }
    refresh();
    if (subMenu_ && subMenu_->rowCount() > 0)
        subMenu_->takeKeyboard();
}

void CMenuDlg::dismiss() {
    hide();
    deleteLater();
    Q_EMIT closed();
}

void CMenuDlg::keyPressEvent(QKeyEvent* event) {
    const std::int32_t row = rows_.hoverRow;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (rows_.moveTo(stepRow(row, event->key() == Qt::Key_Down ? 1 : -1, kPopupRows, currentRow())))
            refresh();
        announcePaintedFocus(this, rows_.hoverRow - 1);
        return;
    case Qt::Key_Right:
        if (row >= kFirstSubMenuRow && row <= kPopupRows)
            chooseRow(row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        chooseRow(row);
        return;
    case Qt::Key_Escape:
        dismiss();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QString CMenuDlg::accessibleWindowName() const {
    const int button = buttonOfFunctionCell(context_.window.editedCell);
    return QString::fromStdU16String(isEnglish(context_.state.language) ? u"Function of button " : u"按键功能 ") +
           QString::number(button);
}

std::vector<PaintedItem> CMenuDlg::accessibleItems() const {
    const SkinAndMacroNames names(context_.layout.functionNames, context_.macros);
    QPointer<CMenuDlg> self(const_cast<CMenuDlg*>(this));
    return rowItems(geometry_, rows_, popupRowTexts(names), currentRow(), isActiveWindow(), [self](std::int32_t row) {
        if (self)
            self->chooseRow(row);
    });
}

void CMenuDlg::closeAfterSubMenuChoice() {
    hide();
    const auto repaint = context_.repaintMainNow;
    Q_EMIT closed();
    // The repaint is drawn and handed to the window system before it returns, so nothing has to wait for
    // the main window before the sub-menu goes.
    if (repaint)
        repaint();
}

// --- CSubMenuDlg ---

CSubMenuDlg::CSubMenuDlg(CMenuDlg& menu, const PopupContext& context, int parentRow)
    : QWidget(&menu, Qt::Tool | Qt::FramelessWindowHint), menu_(&menu), context_(context), parentRow_(parentRow),
      rowCount_(subMenuRowCount(parentRow, context.macros.macroCount)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating); // opened under the pointer's way; the pop-up stays active
    setMouseTracking(true);
    geometry_ = shapePopupWindow(*this, context_.images, PopupKind::SubMenu, kSubMenuRowDivisor, rowCount_,
                                 QSize(kSubMenuFallbackWidth, kSubMenuFallbackHeight));
    context_.window.menuCloseRequested = false;
}

QImage CSubMenuDlg::render() const {
    const SkinAndMacroNames names(context_.layout.functionNames, context_.macros);
    return renderPopup(context_, PopupKind::SubMenu, geometry_, rows_, subMenuRowTexts(parentRow_, rowCount_, names));
}

void CSubMenuDlg::paintEvent(QPaintEvent*) {
    const QImage picture = render();
    if (!picture.isNull())
        QPainter(this).drawImage(0, 0, picture);
}

void CSubMenuDlg::pointerMovedTo(QPoint point) {
    if (!insideRows(geometry_, point))
        return; // only while a button is held: the pointer is over another window
    if (rows_.moveTo(popupRowAt(geometry_, rowCount_, toPoint(point))))
        update();
}

void CSubMenuDlg::pointerPressed() {
    rows_.rowPressed = true;
    update();
}

void CSubMenuDlg::pointerReleasedAt(QPoint point) {
    rows_.rowPressed = false;
    const auto code =
        insideRows(geometry_, point) ? subMenuRowCode(parentRow_, rows_.hoverRow, rowCount_) : std::nullopt;
    if (!code) {
        update();
        return;
    }
    choose(*code);
}

void CSubMenuDlg::takeKeyboard() {
    const RowOfCode at = rowOfCode(editedFunction(context_));
    rows_.moveTo(at.popupRow == parentRow_ && at.subMenuRow <= rowCount_ ? at.subMenuRow : 1);
    update();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    announcePaintedFocus(this, rows_.hoverRow - 1);
}

void CSubMenuDlg::chooseRow(std::int32_t row) {
    if (const auto code = subMenuRowCode(parentRow_, row, rowCount_)) {
        rows_.moveTo(row);
        choose(*code);
    }
}

void CSubMenuDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (rows_.moveTo(stepRow(rows_.hoverRow, event->key() == Qt::Key_Down ? 1 : -1, rowCount_, 1)))
            update();
        announcePaintedFocus(this, rows_.hoverRow - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        chooseRow(rows_.hoverRow);
        return;
    case Qt::Key_Left:
    case Qt::Key_Escape:
        // Back to the pop-up, on the row that opened this sub-menu; the sub-menu stays beside it.
        if (menu_) {
            menu_->activateWindow();
            menu_->setFocus(Qt::OtherFocusReason);
            announcePaintedFocus(menu_.data(), parentRow_ - 1);
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QString CSubMenuDlg::accessibleWindowName() const {
    const SkinAndMacroNames names(context_.layout.functionNames, context_.macros);
    const std::vector<std::u16string> parents = popupRowTexts(names);
    return parentRow_ >= 1 && parentRow_ <= static_cast<int>(parents.size())
               ? QString::fromStdU16String(parents[static_cast<std::size_t>(parentRow_ - 1)])
               : QString();
}

std::vector<PaintedItem> CSubMenuDlg::accessibleItems() const {
    const SkinAndMacroNames names(context_.layout.functionNames, context_.macros);
    const RowOfCode at = rowOfCode(editedFunction(context_));
    QPointer<CSubMenuDlg> self(const_cast<CSubMenuDlg*>(this));
    return rowItems(geometry_, rows_, subMenuRowTexts(parentRow_, rowCount_, names),
                    at.popupRow == parentRow_ ? at.subMenuRow : kNoCell, isActiveWindow(), [self](std::int32_t row) {
                        if (self)
                            self->chooseRow(row);
                    });
}

void CSubMenuDlg::choose(ButtonFunctionCode code) {
    choosing_ = true;
    assignButtonFunction(context_.state.settings, context_.window.editedCell, code);
    context_.window.menuCloseRequested = true;
    update();
    if (menu_)
        menu_->closeAfterSubMenuChoice(); // the main window may destroy the pop-up in its repaint
    else if (context_.repaintMainNow)
        context_.repaintMainNow();
    hide();
    deleteLater();
}

void CSubMenuDlg::mouseMoveEvent(QMouseEvent* event) {
    pointerMovedTo(event->position().toPoint());
}

void CSubMenuDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !insideRows(geometry_, event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    pointerPressed();
}

void CSubMenuDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pointerReleasedAt(event->position().toPoint());
}

} // namespace zeb::gui
