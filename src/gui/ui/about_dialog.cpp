#include "gui/ui/about_dialog.h"

#include "zeb_version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zeb::gui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ZEB_GMouse"));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setAccessibleName(QStringLiteral("ZEB_GMouse")); // a picture alone says nothing to a screen reader
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    // The first line is the one the Windows tool's users know; the second names this program's own version.
    layout->addWidget(new QLabel(QStringLiteral("ZEB_GMouse Version 1.0"), this), 0, 1);
    const QString ownVersion =
        QStringLiteral("Configuration driver for the gaming mouse, Linux version %1").arg(QLatin1String(kVersion));
    layout->addWidget(new QLabel(ownVersion, this), 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
}

} // namespace zeb::gui
