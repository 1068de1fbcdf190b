// The driver's entry point.

#include "core/app/desktop_session.h"
#include "gui/desktop/termination_signals.h"
#include "gui/desktop/x11_connection.h"
#include "gui/program/zeb_gmouse_app.h"
#include "zeb_version.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Prints what --help or --version ask for; false when they are not asked.
bool answeredWithoutRunning(const zeb::gui::CommandLine& options) {
    if (options.help) {
        std::fputs(std::string(zeb::gui::commandLineHelp()).c_str(), stdout);
        return true;
    }
    if (options.version) {
        std::printf("ZEB_GMouse %s\n%s", zeb::kVersion, zeb::kVersionNotice);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer before the toolkit starts, so they work without a display. The
    // toolkit's own options (-platform, -display) are only known once it has started: a command line with
    // them is parsed again below.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (answeredWithoutRunning(zeb::gui::parseCommandLine(rawArguments)))
        return 0;

    // Before anything else starts: an installed copy that finds no home folder ends here, having written nothing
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
    // The X server may go first (a logout): the driver then ends through the toolkit's exit, not by SIGPIPE.
    zeb::gui::surviveBrokenPipes();
    QApplication application(argc, argv);
    // Read by the toolkit's start; the programs the driver starts get the session's own values.
    platform.reset();
    socketRepaints.reset();
    zeb::gui::widenWindowSystemSendBuffer();
    // Closing the demo's companion window must not end the driver: only the close routine does.
    QApplication::setQuitOnLastWindowClosed(false);
    const zeb::gui::CommandLine options = zeb::gui::parseCommandLine(QApplication::arguments());
    if (!options.error.empty()) {
        const std::string_view help = zeb::gui::commandLineHelp();
        const std::string usage(help.substr(0, help.find('\n') + 1));
        std::fprintf(stderr, "ZEB_GMouse: %s\n%s", options.error.c_str(), usage.c_str());
        return 2;
    }
    if (answeredWithoutRunning(options))
        return 0;
    zeb::gui::CZEB_GMouseApp program(paths);
    return program.InitInstance(options);
}
