#pragma once

// WarningDlg: the skinned question shown before the last button with the first function gets another
// one. Two skinned buttons: result 1 (go on) for warning cell 0, 2 (give up) for cell 1; Enter gives 1,
// Escape and closing give 2. Shaped by its mask and placed at the corner where the pop-up would open.
// Tab and the arrow keys light one button up as the pointer does; Enter and Space then choose it (Enter
// alone goes on).

#include "core/settings/app_state.h"
#include "core/skin/skin_layout.h"
#include "gui/skin/skin_image.h"
#include "gui/ui/painted_items.h"

#include <QDialog>
#include <QFont>

namespace zeb::gui {

class WarningDlg : public QDialog, public PaintedItems {
    Q_OBJECT
public:
    static constexpr int kGoOn = 1;
    static constexpr int kGiveUp = 2;

    WarningDlg(SkinImageStore& images, const SkinLayout& layout, Language language, QPoint popupOrigin, QFont english,
               QFont chinese);

    int hoverButton() const { return hoverButton_; }

    void reject() override { done(kGiveUp); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
    QString accessibleWindowName() const override;
    std::vector<PaintedItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SkinImageStore& images_;
    const SkinLayout& layout_;
    Language language_;
    QFont english_;
    QFont chinese_;
    QSize size_;
    int hoverButton_ = 255;
    int lastHoverButton_ = 255;
    int keyButton_ = 0; // the button the keyboard lit up (kGoOn, kGiveUp), 0 before the first key
};

} // namespace zeb::gui
