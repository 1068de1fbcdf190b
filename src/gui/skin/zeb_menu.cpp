#include "gui/skin/zeb_menu.h"

#include "gui/program/background_texts.h"
#include "gui/program/main_window_texts.h"
#include "gui/qt_text.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace zeb::gui {

namespace {

QColor toQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Room the window system adds to the right of an item that opens a sub-menu, for its arrow: the arrow
// never covers the item's own 8 pixels per character, and so never the last glyph of a wide text.
constexpr int kSubMenuArrowSpace = 12;
// Room added to the right of a checkable item for its check mark, in pixels.
constexpr int kCheckMarkSpace = 16;

} // namespace

// Measures and paints the menu items. The item's text as the menu hands it over is its record's text,
// trailing blanks included, and items of equal text measure and paint alike, so the text is all the
// style needs.
class CZebMenu::Style : public QProxyStyle {
public:
    Style() : QProxyStyle(QStringLiteral("Fusion")) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0; // the menu is exactly its items, as an owner-drawn menu is
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const ItemSize s = MeasureItem(OwnerDrawItem{item->text.toStdU16String(), 0});
        const int arrow = item->menuItemType == QStyleOptionMenuItem::SubMenu ? kSubMenuArrowSpace : 0;
        const int check = item->checkType != QStyleOptionMenuItem::NotCheckable ? kCheckMarkSpace : 0;
        return {s.width + arrow + check, s.height};
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect rect = option->rect;
        painter->save();
        if (option->state & State_Selected) {
            // A one-pixel frame in the default pen, then the gradient row by row inside it.
            painter->setPen(Qt::black);
            painter->setBrush(Qt::white);
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            const QRect inner = rect.adjusted(1, 1, -1, -1);
            for (int row = 0; row < inner.height(); ++row) {
                painter->setPen(toQColor(selectedRowColour(inner.height(), row)));
                painter->drawLine(inner.left(), inner.top() + row, inner.right(), inner.top() + row);
            }
        } else {
            painter->fillRect(rect, toQColor(kMenuItemBackground));
        }
        painter->setPen(toQColor(kMenuItemText));
        painter->drawText(rect.adjusted(kMenuTextIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text);
        if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
            // A tick in the text's colour, in the room added for it at the right.
            const int cy = rect.center().y();
            const int x = rect.right() - kCheckMarkSpace + 3;
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(toQColor(kMenuItemText), 2));
            const QPoint tick[3] = {{x, cy}, {x + 3, cy + 3}, {x + 9, cy - 4}};
            painter->drawPolyline(tick, 3);
        }
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // A small arrow marks the items that open a sub-menu, as the system adds one to such items, in
            // the room added for it at the right.
            const int cy = rect.center().y();
            const QPoint arrow[3] = {{rect.right() - 8, cy - 3}, {rect.right() - 5, cy}, {rect.right() - 8, cy + 3}};
            painter->setBrush(toQColor(kMenuItemText));
            painter->drawPolygon(arrow, 3);
        }
        painter->restore();
    }
};

CZebMenu::CZebMenu() : style_(std::make_unique<Style>()) {}

CZebMenu::~CZebMenu() = default;

void CZebMenu::attach(const MenuResource& resource) {
    shown_ = nullptr;
    root_.reset();
    records_ = MakeOwnerDraw(resource.wholeMenu());
    root_ = std::make_unique<QMenu>();
    root_->setStyle(style_.get());
    std::size_t next = 0;
    addItems(*root_, resource.wholeMenu(), next);
    const QList<QAction*> top = root_->actions();
    shown_ = top.isEmpty() ? nullptr : top.front()->menu();
}

void CZebMenu::addItems(QMenu& menu, const std::vector<MenuEntry>& items, std::size_t& next) {
    for (const MenuEntry& entry : items) {
        if (next >= records_.size())
            return; // past the records: not shown
        const std::size_t index = next++;
        QAction* action = nullptr;
        if (!entry.children.empty()) {
            QMenu* sub = menu.addMenu(toQString(entry.text));
            sub->setStyle(style_.get());
            action = sub->menuAction();
            addItems(*sub, entry.children, next);
        } else {
            action = menu.addAction(toQString(entry.text));
            const int command = entry.command;
            QObject::connect(action, &QAction::triggered, [this, command] {
                if (onCommand_)
                    onCommand_(command);
            });
        }
        action->setData(QVariant::fromValue<qulonglong>(index));
    }
}

QAction* CZebMenu::actionFor(int command) const {
    if (!root_)
        return nullptr;
    for (QAction* action : root_->findChildren<QAction*>()) {
        bool ok = false;
        const qulonglong index = action->data().toULongLong(&ok);
        if (ok && index < records_.size() && records_[index].command == command && command != kSubMenuCommand)
            return action;
    }
    return nullptr;
}

void AttachMenus(CZebMenu& contextMenu, CZebMenu& trayMenu, Language language) {
    contextMenu.attach(menuResource(MenuKind::EventListContext, language));
    MenuResource tray = menuResource(MenuKind::Tray, language);
    const auto exit = tray.items.empty() ? tray.items.end() : tray.items.end() - 1;
    const bool english = isEnglish(language);
    tray.items.insert(
        exit,
        {MenuEntry{startWithDesktopText(language).toStdU16String(),
                   english ? kTrayStartWithDesktopCommand : kTrayStartWithDesktopCommandCn,
                   {}},
         MenuEntry{notificationsText(language).toStdU16String(),
                   english ? kTrayNotificationsCommand : kTrayNotificationsCommandCn,
                   {}},
         MenuEntry{appProfilesMenuText(language), english ? kTrayAppProfilesCommand : kTrayAppProfilesCommandCn, {}}});
    trayMenu.attach(tray);
}

} // namespace zeb::gui
