// Saves a picture of the whole X screen: how the run script shows the driver's window on a machine
// without a display of its own (the window lives on a virtual display there).
//
// usage: zeb_screenshot FILE.png [DELAY_MS]

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: zeb_screenshot FILE.png [DELAY_MS]\n");
        return 2;
    }
    if (arguments.size() > 2)
        QThread::msleep(arguments[2].toULong());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "zeb_screenshot: no screen\n");
        return 1;
    }
    if (!screen->grabWindow(0).save(arguments[1])) {
        std::fprintf(stderr, "zeb_screenshot: cannot write %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
