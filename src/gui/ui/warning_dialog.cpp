/*
 * Shows the left-button warning as a frameless, mask-shaped skinned dialog, and returns the chosen
 * button through QDialog::done. Each paint turns the warning's cells into steps and executes them
 * on a copy of the normal picture, using the over picture for the lit button. Pointer hover and
 * keys both set hoverButton_, which picks the lit button. keyButton_ holds only the keyboard's
 * choice, which Enter, Space and the accessible focus use.
 */
#include "gui/ui/warning_dialog.h"

#include "core/ui/function_choice.h"
#include "core/ui/popup_steps.h"
#include "gui/skin/window_shape.h"
#include "gui/ui/main_window_accessible.h"
#include "gui/ui/paint_renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace zeb::gui {

WarningDlg::WarningDlg(SkinImageStore& images, const SkinLayout& layout, Language language, QPoint popupOrigin,
                       QFont english, QFont chinese)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), images_(images), layout_(layout), language_(language),
      english_(std::move(english)), chinese_(std::move(chinese)) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole dialog: nothing to erase
    makeCutWindowTranslucent(*this);       // warning_mask.jpg cuts it
    setMouseTracking(true);
    // The size is kept so that each paint can build its surface at that size.
    size_ = ShapeWarningDialog(*this, images_, layout_, popupOrigin);
    installMainWindowAccessibility(); // its text and buttons are painted: a screen reader learns them from us
}

void WarningDlg::paintEvent(QPaintEvent*) {
    const SkinImage normal = images_.LoadSkinImage(u"\\warning_normal.jpg");
    QImage surface = makeCompositionSurface(normal, size_);
    const auto steps = composeWarning(layout_.warningCells, hoverButton_,
                                      isEnglish(language_) ? TextFont::English : TextFont::Chinese);
    executeSteps(
        surface, steps,
        [&](PaintPicture which) {
            // Every PaintPicture other than Over gets the normal picture.
            return which == PaintPicture::Over ? images_.LoadSkinImage(u"\\warning_over.jpg") : normal;
        },
        english_, chinese_);
    QPainter(this).drawImage(0, 0, surface);
}

void WarningDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    hoverButton_ = warningButtonAt(layout_.warningCells, Point{p.x(), p.y()});
    // Repaints only when the button under the pointer changes, so moving within one button costs
    // no paint.
    if (hoverButton_ != lastHoverButton_) {
        lastHoverButton_ = hoverButton_;
        update();
    }
    QDialog::mouseMoveEvent(event);
}

void WarningDlg::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    // Only a release over one of the two buttons ends the dialog, and exec() then returns that
    // button's number.
    if (hoverButton_ == kGoOn || hoverButton_ == kGiveUp)
        done(hoverButton_);
}

void WarningDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Before any navigation key, Enter still goes on.
        done(keyButton_ != 0 ? keyButton_ : kGoOn);
        return;
    case Qt::Key_Space:
        // Before a key has lit a button, Space does nothing.
        if (keyButton_ != 0)
            done(keyButton_);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Each of these keys toggles between the two buttons. The first press, with keyButton_
        // still 0, lights go on.
        keyButton_ = keyButton_ == kGoOn ? kGiveUp : kGoOn;
        hoverButton_ = lastHoverButton_ = keyButton_; // lit up from the over picture, as under the pointer
        update();
        // keyButton_ doubles as the child index: item 0 is the message, item 1 is go on and item 2
        // is give up.
        announcePaintedFocus(this, keyButton_);
        return;
    default:
        QDialog::keyPressEvent(event); // Escape: reject(), which gives up
    }
}

QString WarningDlg::accessibleWindowName() const {
    // Cell 2 holds the message; cells 0 and 1 hold the two buttons' texts.
    return QString::fromStdU16String(layout_.warningCells[2].text);
}

std::vector<PaintedItem> WarningDlg::accessibleItems() const {
    auto rectOf = [&](std::size_t cell) {
        const LayoutCell& c = layout_.warningCells[cell];
        return QRect(c.x, c.y, c.width, c.height);
    };
    // A QPointer, so that a press run later from the event loop does nothing once the dialog has
    // been deleted. The const_cast is needed because QPointer takes a non-const object.
    QPointer<WarningDlg> self(const_cast<WarningDlg*>(this));
    std::vector<PaintedItem> items;
    // The message first, then the two buttons; Enter goes on, so "go on" has the focus until a key moves it.
    items.push_back({QAccessible::StaticText,
                     QString::fromStdU16String(layout_.warningCells[2].text),
                     rectOf(2),
                     false,
                     false,
                     false,
                     {}});
    for (const int button : {kGoOn, kGiveUp})
        items.push_back({QAccessible::Button,
                         QString::fromStdU16String(layout_.warningCells[static_cast<std::size_t>(button - 1)].text),
                         rectOf(static_cast<std::size_t>(button - 1)), (keyButton_ != 0 ? keyButton_ : kGoOn) == button,
                         false, false, [self, button] {
                             if (self)
                                 self->done(button);
                         }});
    return items;
}

} // namespace zeb::gui
