#pragma once

// main() of the Qt test programs: GoogleTest inside a QApplication on the given platform (unless the
// environment names one), with a private runtime folder so that Qt does not warn about it.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeb::test {

inline int runQtTests(int argc, char** argv, const char* defaultPlatform) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", defaultPlatform, 0);
    std::string runtime = (std::filesystem::temp_directory_path() / "zeb-qt-runtime-XXXXXX").string();
    if (!std::getenv("XDG_RUNTIME_DIR") && ::mkdtemp(runtime.data()))
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (runtime.find("XXXXXX") == std::string::npos)
        std::filesystem::remove_all(runtime);
    return result;
}

} // namespace zeb::test
