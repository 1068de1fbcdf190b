// The driver's entry point.

#include "core/app/desktop_session.h"
#include "gui/app/zeb_gmouse_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const zeb::SessionEnvironment session = zeb::currentSessionEnvironment();
    if (const auto platform = zeb::windowPlatformFor(zeb::detectSession(session), session))
        ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    QApplication application(argc, argv);
    // Closing the demo's companion window must not end the driver: only the close routine does.
    QApplication::setQuitOnLastWindowClosed(false);
    const zeb::gui::CommandLine options = zeb::gui::parseCommandLine(QApplication::arguments());
    if (!options.error.empty()) {
        std::fprintf(stderr, "ZEB_GMouse: %s\nusage: ZEB_GMouse [--virtual-mouse] [--virtual-mouse-log FILE]\n",
                     options.error.c_str());
        return 2;
    }
    zeb::gui::CZEB_GMouseApp program(zeb::gui::currentExecutable());
    return program.InitInstance(options);
}
