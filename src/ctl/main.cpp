// zeb-gmouse-ctl: the driver from the shell. Through the running driver's D-Bus service when it runs,
// otherwise on the files and the mouse directly.

#include "ctl/bus_backend.h"
#include "ctl/ctl_commands.h"
#include "ctl/file_backend.h"
#include "ctl/refused_backend.h"

#include "core/app/app_paths.h"
#include "platform/fake/virtual_mouse.h"
#include "platform/linux/autostart_file.h"
#include "platform/linux/hidapi_bus.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::filesystem::path executableFolder(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::absolute(argv0, ec) : exe).parent_path();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::filesystem::path folder = executableFolder(argv[0]);
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv); // QtDBus wants one; it sees no arguments of ours

    std::unique_ptr<zeb::platform::HidBus> hid;
    const zeb::ctl::BackendFactory factory =
        [&](const zeb::ctl::GlobalOptions& options) -> std::unique_ptr<zeb::ctl::CtlBackend> {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (zeb::ctl::driverRuns(bus))
            return std::make_unique<zeb::ctl::BusBackend>(bus);
        const zeb::AppPaths paths =
            zeb::resolveAppPaths(folder, zeb::installedDataDirFor(folder), zeb::currentUserEnvironment());
        if (paths.problem)
            return std::make_unique<zeb::ctl::RefusedBackend>(*paths.problem);
        if (options.virtualMouse)
            hid = std::make_unique<zeb::platform::VirtualMouse>();
        else
            hid = std::make_unique<zeb::platform::HidapiBus>();
        return std::make_unique<zeb::ctl::FileBackend>(paths, *hid);
    };
    // The autostart entry and the driver's own settings file: files alone, whether the driver runs or not.
    const zeb::UserEnvironment user = zeb::currentUserEnvironment();
    zeb::ctl::BackgroundPlaces places;
    places.driverProgram = folder / zeb::kProgramName;
    places.autostartFolder = zeb::platform::autostartFolder(user.xdgConfigHome, user.home, user.passwordHome);
    places.settingsFolder = [&](std::string* problem) -> std::optional<std::filesystem::path> {
        const zeb::AppPaths paths = zeb::resolveAppPaths(folder, zeb::installedDataDirFor(folder), user);
        if (paths.problem) {
            *problem = *paths.problem;
            return std::nullopt;
        }
        return paths.exeDir;
    };
    return zeb::ctl::runCtl(arguments, factory, std::cout, std::cerr, places);
}
