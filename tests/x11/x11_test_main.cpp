/*
 * Runs the X11 tests through the shared Qt runner on xcb.
 */
#include "support/qt_test_main.h"

int main(int argc, char** argv) {
    return zeb::test::runQtTests(argc, argv, "xcb");
}
