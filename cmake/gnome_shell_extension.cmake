# The GNOME Shell extension that tells the driver which window has the focus (resources/gnome-shell): one
# body (focus_reporter.js) put into each of two entry files, a legacy script for GNOME Shell 43-44 and an ES
# module for 45 and later, each with its metadata.json. Both are assembled into the build tree at
# bin/gnome-shell/<43|45>/<uuid>/, where a driver run from the build tree finds them for the user's copy;
# the variant ZEB_GNOME_SHELL_EXTENSION_VARIANT is installed to <prefix>/share/gnome-shell/extensions/<uuid>/.

set(ZEB_GNOME_EXTENSION_UUID focus@org.zeb.GMouse)
set(ZEB_GNOME_EXTENSION_SOURCE ${PROJECT_SOURCE_DIR}/resources/gnome-shell)
set(ZEB_GNOME_EXTENSION_BUILD_DIR ${CMAKE_BINARY_DIR}/bin/gnome-shell)

# The installed variant follows the GNOME Shell of the building machine; 43 (Debian 12's) without one.
set(zeb_shell_variant 43)
find_program(ZEB_GNOME_SHELL_PROGRAM gnome-shell)
if(ZEB_GNOME_SHELL_PROGRAM)
    execute_process(COMMAND ${ZEB_GNOME_SHELL_PROGRAM} --version OUTPUT_VARIABLE zeb_shell_version
                    ERROR_QUIET TIMEOUT 10)
    if(zeb_shell_version MATCHES "GNOME Shell ([0-9]+)" AND CMAKE_MATCH_1 GREATER_EQUAL 45)
        set(zeb_shell_variant 45)
    endif()
endif()
set(ZEB_GNOME_SHELL_EXTENSION_VARIANT ${zeb_shell_variant} CACHE STRING
    "Which GNOME Shell extension is installed: 43 (a legacy script, GNOME Shell 43-44) or 45 (an ES module, 45+)")
set_property(CACHE ZEB_GNOME_SHELL_EXTENSION_VARIANT PROPERTY STRINGS 43 45)

file(READ ${ZEB_GNOME_EXTENSION_SOURCE}/focus_reporter.js zeb_focus_reporter)
foreach(variant_and_kind "43;legacy" "45;module")
    list(GET variant_and_kind 0 variant)
    list(GET variant_and_kind 1 kind)
    set(folder ${ZEB_GNOME_EXTENSION_BUILD_DIR}/${variant}/${ZEB_GNOME_EXTENSION_UUID})
    file(READ ${ZEB_GNOME_EXTENSION_SOURCE}/extension_${kind}.js zeb_entry)
    string(REPLACE "@FOCUS_REPORTER@" "${zeb_focus_reporter}" zeb_entry "${zeb_entry}")
    file(CONFIGURE OUTPUT ${folder}/extension.js CONTENT "${zeb_entry}" @ONLY)
    configure_file(${ZEB_GNOME_EXTENSION_SOURCE}/metadata_${kind}.json ${folder}/metadata.json COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEB_GNOME_EXTENSION_SOURCE}/extension_${kind}.js)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEB_GNOME_EXTENSION_SOURCE}/focus_reporter.js)
