#include "gui/ui/warning_dialog.h"

#include "core/ui/function_choice.h"
#include "core/ui/popup_steps.h"
#include "gui/skin/window_shape.h"
#include "gui/ui/paint_renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zeb::gui {

WarningDlg::WarningDlg(SkinImageStore& images, const SkinLayout& layout, Language language, QPoint popupOrigin,
                       QFont english, QFont chinese)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), images_(images), layout_(layout), language_(language),
      english_(std::move(english)), chinese_(std::move(chinese)) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole dialog: nothing to erase
    makeCutWindowTranslucent(*this);       // warning_mask.jpg cuts it
    setMouseTracking(true);
    size_ = ShapeWarningDialog(*this, images_, layout_, popupOrigin);
}

void WarningDlg::paintEvent(QPaintEvent*) {
    const SkinImage normal = images_.LoadSkinImage(u"\\warning_normal.jpg");
    QImage surface = makeCompositionSurface(normal, size_);
    const auto steps = composeWarning(layout_.warningCells, hoverButton_,
                                      isEnglish(language_) ? TextFont::English : TextFont::Chinese);
    executeSteps(
        surface, steps,
        [&](PaintPicture which) {
            return which == PaintPicture::Over ? images_.LoadSkinImage(u"\\warning_over.jpg") : normal;
        },
        english_, chinese_);
    QPainter(this).drawImage(0, 0, surface);
}

void WarningDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    hoverButton_ = warningButtonAt(layout_.warningCells, Point{p.x(), p.y()});
    if (hoverButton_ != lastHoverButton_) {
        lastHoverButton_ = hoverButton_;
        update();
    }
    QDialog::mouseMoveEvent(event);
}

void WarningDlg::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    if (hoverButton_ == kGoOn || hoverButton_ == kGiveUp)
        done(hoverButton_);
}

void WarningDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(kGoOn);
        return;
    }
    QDialog::keyPressEvent(event); // Escape: reject(), which gives up
}

} // namespace zeb::gui
