// The driver's entry point.

#include "core/app/desktop_session.h"
#include "gui/app/x11_connection.h"
#include "gui/app/zeb_gmouse_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv) {
    // Before anything starts: an installed copy that finds no home folder ends here, having written nothing
    // (without a display, the toolkit could not even start to say so).
    const zeb::AppPaths paths = zeb::gui::currentAppPaths(zeb::gui::currentExecutable(argc > 0 ? argv[0] : nullptr));
    if (paths.problem) {
        std::fprintf(stderr, "ZEB_GMouse: %s\n", paths.problem->c_str());
        return 1;
    }
    const zeb::SessionEnvironment session = zeb::currentSessionEnvironment();
    std::optional<zeb::ToolkitVariable> platform;
    if (const auto name = zeb::windowPlatformFor(zeb::detectSession(session), session))
        platform.emplace("QT_QPA_PLATFORM", *name, true);
    std::optional<zeb::ToolkitVariable> socketRepaints;
    socketRepaints.emplace(zeb::gui::kSocketRepaintsVariable, zeb::gui::kSocketRepaintsValue, false);
    QApplication application(argc, argv);
    // Read by the toolkit's start; the programs the driver starts get the session's own values.
    platform.reset();
    socketRepaints.reset();
    zeb::gui::widenWindowSystemSendBuffer();
    // Closing the demo's companion window must not end the driver: only the close routine does.
    QApplication::setQuitOnLastWindowClosed(false);
    const zeb::gui::CommandLine options = zeb::gui::parseCommandLine(QApplication::arguments());
    if (!options.error.empty()) {
        std::fprintf(stderr, "ZEB_GMouse: %s\nusage: ZEB_GMouse [--virtual-mouse] [--virtual-mouse-log FILE]\n",
                     options.error.c_str());
        return 2;
    }
    zeb::gui::CZEB_GMouseApp program(paths);
    return program.InitInstance(options);
}
