#pragma once

// The demo mode's companion window: buttons that press and release the virtual mouse's seven buttons
// (held while the on-screen button is held), and the list of every feature report the mouse received,
// with its bytes and what it means. Optionally each report is also appended to a log file as it arrives,
// one line of two-digit lowercase hex bytes separated by single blanks, report ID first.

#include "platform/fake/virtual_mouse.h"

#include <QListWidget>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

namespace zeb::gui {

// Appends report lines to a file, flushed line by line so that a script reading it sees each report at
// once. Any thread; lines never interleave.
class FeatureReportLogFile {
public:
    FeatureReportLogFile() = default;
    ~FeatureReportLogFile();
    FeatureReportLogFile(const FeatureReportLogFile&) = delete;
    FeatureReportLogFile& operator=(const FeatureReportLogFile&) = delete;

    bool open(const std::filesystem::path& file); // appends to what the file holds
    bool isOpen() const { return file_ != nullptr; }
    void append(std::span<const std::uint8_t> report);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

class VirtualMouseWindow : public QWidget {
    Q_OBJECT
public:
    // Listens to `mouse` (which must outlive the window) and writes to `log` when it is open.
    VirtualMouseWindow(platform::VirtualMouse& mouse, FeatureReportLogFile* log = nullptr, QWidget* parent = nullptr);
    ~VirtualMouseWindow() override;

    const QListWidget& reportList() const { return *reports_; }

private:
    void addReport(const std::vector<std::uint8_t>& report);

    platform::VirtualMouse& mouse_;
    QListWidget* reports_;
};

} // namespace zeb::gui
