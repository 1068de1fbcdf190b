#pragma once

// The whole driver on doubles: a copy of the sample config.ini in a temporary program folder, the sample
// skin, the virtual mouse (or a bus without it), an in-memory pointer setting, recording input, shell and
// message sinks. start() builds the driver and its window and runs the window's start-up as the program
// does; startWithoutWindow() runs the driver alone, shown by a recording view.

#include "core/app/driver.h"
#include "gui/ui/zeb_gmouse_dlg.h"
#include "support/driver_doubles.h"
#include "support/recording_sinks.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

class DriverFixture : public ::testing::Test, protected DriverDoubles {
protected:
    DriverFixture() { state.skinsDir = ZEB_SAMPLE_SKINS; }

    void setLanguage(Language language) {
        ini.writeString(u"Init", u"VER_SEL", language ? u"1" : u"0", dir / "config.ini");
    }

    // Builds the driver and its window on `bus` and runs the window's start-up; the result of initialise().
    bool start(platform::HidBus& bus) {
        makeDriver(bus);
        gui::WindowServices services;
        services.chooseFile = [this](const FileDialogRequest& request) {
            fileRequests.push_back(request);
            if (whileChoosingFile)
                whileChoosingFile();
            return chosenFile;
        };
        services.openUrl = [this](std::u16string_view address) { openedAddresses.emplace_back(address); };
        services.nativeWindowsUnseen = nativeWindowsUnseen;
        services.confirm = confirm;
        dialog = std::make_unique<gui::CZEB_GMouseDlg>(*driver, std::move(services));
        return dialog->initialise();
    }
    bool startWithMouse() { return start(mouse); }
    // The driver alone on the virtual mouse, shown by `view`; the outcome of its start-up.
    Driver::StartOutcome startWithoutWindow(DriverView& view) {
        makeDriver(mouse);
        driver->attachView(view);
        return driver->start();
    }

    void makeDriver(platform::HidBus& bus) {
        dialog.reset(); // a window never outlives its driver
        // What an earlier driver posted to itself goes with it.
        QCoreApplication::removePostedEvents(&driverThread);
        driver.reset();
        DriverServices services{bus,
                                ini,
                                pointer,
                                input,
                                shell,
                                priority,
                                *messageSink,
                                *keyInput,
                                {},
                                {},
                                "/usr/share/ZEB_GMouse/70-zeb-gmouse.rules",
                                [this](std::function<void()> task) {
                                    QMetaObject::invokeMethod(&driverThread, std::move(task), Qt::QueuedConnection);
                                }};
        services.postDelayed = postDelayed;
        services.processNames = processNames;
        services.focusWatchers = focusWatchers;
        driver = std::make_unique<Driver>(state, std::move(services));
    }

    std::vector<std::vector<std::uint8_t>> reports() const { return mouse.featureReports(); }

    const LayoutCell& mainCell(int i) const { return driver->layout().mainCells[static_cast<std::size_t>(i)]; }
    const LayoutCell& advancedCell(int i) const { return driver->layout().advancedCells[static_cast<std::size_t>(i)]; }
    // A left click at the cell's centre, as the user makes it: move there, press, release.
    void click(const LayoutCell& cell) {
        const QPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        // A move to where the cursor already is reports nothing: come from beside the point.
        QTest::mouseMove(dialog.get(), at + QPoint(1, 1));
        QTest::mouseMove(dialog.get(), at);
        QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
    }

    MessageSink* messageSink = &messages;   // the window's message boxes; set before start()
    KeyCaptureSink* keyInput = &keyCapture; // the recorder's key capture; set before start()
    std::vector<FileDialogRequest> fileRequests;
    std::optional<std::filesystem::path> chosenFile;
    std::function<void()> whileChoosingFile; // runs while the file dialog is "open", before it answers
    std::vector<std::u16string> openedAddresses;
    // The application profiles' services; set before start(). No quiet period unless postDelayed is set.
    std::vector<platform::FocusWatcher*> focusWatchers;
    std::function<void(std::chrono::milliseconds, std::function<void()>)> postDelayed;
    const platform::ProcessNameReader* processNames = nullptr;
    bool nativeWindowsUnseen = false; // GNOME on Wayland, for the window's dialog
    // Answers the window's yes/no questions; set before start(). Empty: every question fails the test.
    gui::BackgroundChoices::Confirm confirm = [](const QString& question) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return false;
    };
    QObject driverThread; // the driver's news from other threads arrive here; it outlives the driver
    std::unique_ptr<Driver> driver;
    std::unique_ptr<gui::CZEB_GMouseDlg> dialog;
};

} // namespace zeb::test
