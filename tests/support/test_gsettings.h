#pragma once

// Real GSettings for tests, in memory: GNOME's peripherals and input-sources schemas (from the installed
// gsettings-desktop-schemas), and GNOME Shell's where it is installed, compiled into a folder of the test's
// own, and the memory settings backend.
// GIO reads both choices once per process, at its first use: call useTestGSettings() before anything in the
// process touches GSettings. Answers an empty string when ready, else what is missing.

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeb::test {

inline std::string useTestGSettings() {
    static const std::string problem = [] {
        const std::filesystem::path installed = "/usr/share/glib-2.0/schemas";
        static TempDir schemas; // lives until the process ends, as GIO's use of it does
        for (const char* name : {"org.gnome.desktop.peripherals.gschema.xml", "org.gnome.desktop.enums.xml",
                                 "org.gnome.desktop.input-sources.gschema.xml"}) {
            std::error_code ec;
            std::filesystem::copy_file(installed / name, schemas / name, ec);
            if (ec)
                return "cannot copy " + (installed / name).string() + ": " + ec.message();
        }
        // GNOME Shell's own settings (its extension lists), where GNOME Shell is installed.
        std::error_code absent;
        std::filesystem::copy_file(installed / "org.gnome.shell.gschema.xml", schemas / "org.gnome.shell.gschema.xml",
                                   absent);
        const std::string command = "glib-compile-schemas '" + schemas.path().string() + "'";
        if (std::system(command.c_str()) != 0)
            return command + " failed";
        ::setenv("GSETTINGS_SCHEMA_DIR", schemas.path().c_str(), 1);
        // Only that folder: the system's own compiled schemas are not looked at.
        ::setenv("XDG_DATA_DIRS", schemas.path().c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        return std::string();
    }();
    return problem;
}

} // namespace zeb::test
