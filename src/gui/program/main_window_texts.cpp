/*
 * Gives the main window's title, messages and menu entries per language, and the driver icon. The
 * icon is the theme's installed one, or else a 64×64 pixmap painted on the spot.
 */
#include "gui/program/main_window_texts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zeb::gui {

QString mainWindowTitle(Language language) {
    return isEnglish(language) ? QStringLiteral("KT7 GAMING MOUSE") : QStringLiteral("KT7宏编程电竞鼠标");
}

std::u16string keyboardBusyMessage(Language language) {
    return isEnglish(language) ? u"Recording needs the keyboard, but another program holds it. Please try again."
                               : u"录制需要键盘，但键盘正被其他程序占用，请重试。";
}

QString exitDriverText(Language language) {
    return isEnglish(language) ? QStringLiteral("Exit Driver") : QStringLiteral("关闭驱动");
}

std::u16string appProfilesMenuText(Language language) {
    return isEnglish(language) ? u"Application profiles…" : u"应用程序配置…";
}

QIcon driverIcon() {
    // A null icon means the current theme has no icon of this name, which triggers the drawing
    // below.
    QIcon icon = QIcon::fromTheme(QStringLiteral("zeb-gmouse"));
    if (!icon.isNull())
        return icon;
    // Drawn here when no icon is installed: a mouse outline with its wheel, in the skin's teal.
    QPixmap pixmap(64, 64);
    // A new QPixmap's pixels are undefined, so the corners outside the rounded body would show
    // garbage without this fill.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // The body spans x 14–50 and y 4–60, and its 18-pixel corner radius gives it rounded ends.
    body.addRoundedRect(QRectF(14, 4, 36, 56), 18, 18);
    p.fillPath(body, QColor(0, 120, 153));
    p.setPen(QPen(Qt::white, 3));
    p.drawPath(body);
    // The vertical line splits the two buttons down to y 26, and the horizontal one closes them
    // off across the body.
    p.drawLine(QPointF(32, 6), QPointF(32, 26));
    p.drawLine(QPointF(15, 26), QPointF(49, 26));
    p.setBrush(Qt::white);
    // The wheel is 6×10, centred on the split line at x 32.
    p.drawRoundedRect(QRectF(29, 11, 6, 10), 3, 3);
    // Painting must end before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pixmap);
}

} // namespace zeb::gui
