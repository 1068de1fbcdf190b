# What `cmake --install` puts where, and the Debian package built from it with `cpack -G DEB`.
#
# <prefix>/bin/ZEB_GMouse, zeb-gmouse-ctl
# <prefix>/share/man/man1/              their manual pages, gzip-compressed
# <prefix>/share/bash-completion/completions/zeb-gmouse-ctl, <prefix>/share/zsh/vendor-completions/_zeb-gmouse-ctl,
# <prefix>/share/fish/vendor_completions.d/zeb-gmouse-ctl.fish
# <prefix>/share/ZEB_GMouse/            config.ini, Macro_EN.dat, Macro_CN.dat (copied into each user's
#                                       ~/.config/ZEB_GMouse on first start), skins/, the udev rule and an
#                                       autostart entry for the user to enable
# <prefix>/share/applications/          the menu entry, org.zeb.GMouse.desktop (named after the D-Bus service)
# <prefix>/share/metainfo/              the software centres' entry (AppStream), org.zeb.GMouse.metainfo.xml
# <prefix>/share/doc/zeb-gmouse/        copyright, changelog.gz (CHANGELOG.md), changelog.Debian.gz
# <prefix>/share/lintian/overrides/     the package's lintian overrides, with their reasons
# <prefix>/share/icons/hicolor/         the icon
# <prefix>/share/gnome-shell/extensions/focus@org.zeb.GMouse/   the GNOME Shell extension that reports the
#                                       focus to the driver (enabled by the driver while application rules are on)
# <prefix>/lib/udev/rules.d/            the rule that opens the mouse's hidraw nodes to the seat's user
#
# The program finds its data folder relative to its own folder (ZEB_DATA_DIR_FROM_BIN), so an installed
# tree works under any prefix. Tests, benchmarks and generators are never installed.

set(ZEB_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
# Not CMAKE_INSTALL_LIBDIR: that is lib/<multiarch> on Debian, where udev does not look.
set(ZEB_UDEV_RULES_INSTALL_DIR lib/udev/rules.d CACHE STRING "Where the udev rule is installed, under the prefix")

install(TARGETS ZEB_GMouse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The shell's command, beside the driver, and its bash completion where bash-completion looks.
install(TARGETS zeb-gmouse-ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/completion/zeb-gmouse-ctl DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# zsh reads vendor-completions on Debian (its fpath has no share/zsh/site-functions under /usr); fish reads
# vendor_completions.d under every folder of XDG_DATA_DIRS, /usr/local/share included.
set(ZEB_ZSH_COMPLETION_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions CACHE STRING
    "Where the zsh completion is installed, under the prefix")
install(FILES resources/completion/_zeb-gmouse-ctl DESTINATION ${ZEB_ZSH_COMPLETION_INSTALL_DIR})
install(FILES resources/completion/zeb-gmouse-ctl.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Manual pages with the project's version and date filled in, and the changelogs, gzip-compressed (-n: no
# name or time stamp, so the same source gives the same bytes) as Debian wants them.
find_program(ZEB_GZIP gzip REQUIRED)
set(ZEB_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ZEB_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
set(zeb_compressed)
foreach(page ZEB_GMouse.1 zeb-gmouse-ctl.1)
    configure_file(docs/man/${page}.in ${ZEB_MAN_DIR}/${page} @ONLY)
    list(APPEND zeb_compressed ${ZEB_MAN_DIR}/${page})
endforeach()
configure_file(CHANGELOG.md ${ZEB_DOC_DIR}/changelog COPYONLY)
configure_file(resources/debian/changelog ${ZEB_DOC_DIR}/changelog.Debian COPYONLY)
list(APPEND zeb_compressed ${ZEB_DOC_DIR}/changelog ${ZEB_DOC_DIR}/changelog.Debian)
set(zeb_compressed_outputs)
foreach(file IN LISTS zeb_compressed)
    add_custom_command(OUTPUT ${file}.gz COMMAND ${ZEB_GZIP} -9nkf ${file} DEPENDS ${file} VERBATIM)
    list(APPEND zeb_compressed_outputs ${file}.gz)
endforeach()
add_custom_target(zeb_docs ALL DEPENDS ${zeb_compressed_outputs})
install(FILES ${ZEB_MAN_DIR}/ZEB_GMouse.1.gz ${ZEB_MAN_DIR}/zeb-gmouse-ctl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(ZEB_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/zeb-gmouse)
install(FILES resources/debian/copyright ${ZEB_DOC_DIR}/changelog.gz ${ZEB_DOC_DIR}/changelog.Debian.gz
        DESTINATION ${ZEB_DOC_INSTALL_DIR})
# lintian's overrides for the package, each with its reason in the file.
install(FILES resources/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zeb-gmouse)
install(FILES resources/config.ini resources/Macro_EN.dat resources/Macro_CN.dat resources/udev/70-zeb-gmouse.rules
        DESTINATION ${ZEB_DATA_INSTALL_DIR})
install(DIRECTORY ${ZEB_SKIN_DIR}/ DESTINATION ${ZEB_DATA_INSTALL_DIR}/skins PATTERN .generated EXCLUDE)
install(FILES resources/desktop/zeb-gmouse-autostart.desktop DESTINATION ${ZEB_DATA_INSTALL_DIR}
        RENAME zeb-gmouse.desktop)
install(FILES resources/desktop/org.zeb.GMouse.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/metainfo/org.zeb.GMouse.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/zeb-gmouse.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 128 256)
    install(FILES resources/icons/zeb-gmouse-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zeb-gmouse.png)
endforeach()
install(FILES resources/udev/70-zeb-gmouse.rules DESTINATION ${ZEB_UDEV_RULES_INSTALL_DIR})
install(DIRECTORY ${ZEB_GNOME_EXTENSION_BUILD_DIR}/${ZEB_GNOME_SHELL_EXTENSION_VARIANT}/${ZEB_GNOME_EXTENSION_UUID}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)

# Debian package. Debian package names are lower case.
set(CPACK_PACKAGE_NAME zeb-gmouse)
set(CPACK_PACKAGE_VENDOR "ZEB")
set(CPACK_PACKAGE_CONTACT "ZEB developers <dev@zeb.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the KT7 gaming mouse")
# Lines of at most 79 characters: the control file indents each by one space, and Debian's limit is 80.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Sets the seven buttons, the four DPI levels, the lighting modes and the fire\n"
    "time of the KT7 USB gaming mouse, keeps five profiles, and carries out the\n"
    "button functions the mouse leaves to the computer: key combinations, media\n"
    "keys, program launches and recorded keyboard macros. A udev rule gives the\n"
    "user at the seat access to the mouse without root. zeb-gmouse-ctl changes\n"
    "profiles and macros from the shell. It can also run with a virtual mouse.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The project's version, and the Debian revision of its package: 0.1.0-1 (resources/debian/changelog).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's dependencies are the shared libraries the executable actually links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese texts need a CJK font; xdg-open opens the web page and the home folder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
