#pragma once

// CAboutDlg: the plain about box of the system menu, with the program's own version.

#include <QDialog>

namespace zeb::gui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace zeb::gui
