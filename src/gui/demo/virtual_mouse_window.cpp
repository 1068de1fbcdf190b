/*
 * Builds the demo's virtual-mouse window and the thread-safe log of feature reports. Each
 * on-screen button sends its press and release to the mouse under the device's id for that button.
 * The mouse's feature-report listener writes each report to the optional log on the sending thread
 * and queues a copy to the window thread, where addReport lists it. The destructor clears the
 * listener, so the mouse stops calling into a window that is gone.
 */
#include "gui/demo/virtual_mouse_window.h"

#include "core/device/report_text.h"
#include "core/settings/button_function.h"
#include "core/settings/profile_settings.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zeb::gui {

FeatureReportLogFile::~FeatureReportLogFile() {
    if (file_)
        std::fclose(file_);
}

bool FeatureReportLogFile::open(const std::filesystem::path& file) {
    std::scoped_lock lock(mutex_);
    // Opening again closes the earlier file first, so one log holds at most one file. If fopen
    // fails, file_ stays null and append writes nothing.
    if (file_)
        std::fclose(file_);
    file_ = std::fopen(file.c_str(), "a");
    return file_ != nullptr;
}

void FeatureReportLogFile::append(std::span<const std::uint8_t> report) {
    std::scoped_lock lock(mutex_);
    // Before open succeeds, or after it fails, each report is dropped.
    if (!file_)
        return;
    const std::string line = hexBytes(report) + "\n";
    std::fputs(line.c_str(), file_);
    std::fflush(file_);
}

VirtualMouseWindow::VirtualMouseWindow(platform::VirtualMouse& mouse, FeatureReportLogFile* log, QWidget* parent)
    : QWidget(parent), mouse_(mouse), reports_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Virtual mouse"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Hold a button to hold the mouse's button:"), this));
    auto* buttons = new QGridLayout;
    // i runs from 1 to kButtonCount and indexes DeviceButtonId from 1. With four buttons a row,
    // button 5 lands at row 1, column 0.
    for (int i = 1; i <= kButtonCount; ++i) {
        const std::uint8_t id = DeviceButtonId[static_cast<std::size_t>(i)];
        auto* button = new QPushButton(QStringLiteral("Button %1").arg(i), this);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        connect(button, &QPushButton::pressed, this, [this, id] { mouse_.press(id); });
        connect(button, &QPushButton::released, this, [this, id] { mouse_.release(id); });
        buttons->addWidget(button, (i - 1) / 4, (i - 1) % 4);
    }
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Feature reports the mouse received:"), this));
    reports_->setObjectName(QStringLiteral("reports"));
    reports_->setFont(QFont(QStringLiteral("monospace")));
    layout->addWidget(reports_);
    resize(560, 420);

    // Reports arrive on whichever thread sends them, under the mouse's lock: write the log line there (in
    // order), and hand the list entry to the window thread.
    QPointer<VirtualMouseWindow> self(this);
    mouse_.setFeatureReportListener([self, log](std::span<const std::uint8_t> report) {
        if (log)
            log->append(report);
        // The span is valid only during this call, so its bytes are copied into the queued lambda.
        std::vector<std::uint8_t> copy(report.begin(), report.end());
        // The call is posted to qApp and checked through the QPointer, so a report that arrives
        // after the window is deleted is dropped.
        QMetaObject::invokeMethod(
            qApp,
            [self, copy = std::move(copy)] {
                if (self)
                    self->addReport(copy);
            },
            Qt::QueuedConnection);
    });
}

VirtualMouseWindow::~VirtualMouseWindow() {
    mouse_.setFeatureReportListener({});
}

void VirtualMouseWindow::addReport(const std::vector<std::uint8_t>& report) {
    // Each row shows the hex bytes, three blanks, then the report's description; the list scrolls
    // so the newest report stays in view.
    reports_->addItem(QString::fromStdString(hexBytes(report) + "   " + describeFeatureReport(report)));
    reports_->scrollToBottom();
}

} // namespace zeb::gui
