# What `cmake --install` puts where, and the Debian package built from it with `cpack -G DEB`.
#
# <prefix>/bin/ZEB_GMouse, zeb-gmouse-ctl
# <prefix>/share/bash-completion/completions/zeb-gmouse-ctl, <prefix>/share/zsh/vendor-completions/_zeb-gmouse-ctl,
# <prefix>/share/fish/vendor_completions.d/zeb-gmouse-ctl.fish
# <prefix>/share/ZEB_GMouse/            config.ini, Macro_EN.dat, Macro_CN.dat (copied into each user's
#                                       ~/.config/ZEB_GMouse on first start), skins/, the udev rule and an
#                                       autostart entry for the user to enable
# <prefix>/share/applications/          the menu entry
# <prefix>/share/icons/hicolor/         the icon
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
install(FILES resources/config.ini resources/Macro_EN.dat resources/Macro_CN.dat resources/udev/70-zeb-gmouse.rules
        DESTINATION ${ZEB_DATA_INSTALL_DIR})
install(DIRECTORY ${ZEB_SKIN_DIR}/ DESTINATION ${ZEB_DATA_INSTALL_DIR}/skins PATTERN .generated EXCLUDE)
install(FILES resources/desktop/zeb-gmouse-autostart.desktop DESTINATION ${ZEB_DATA_INSTALL_DIR}
        RENAME zeb-gmouse.desktop)
install(FILES resources/desktop/zeb-gmouse.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/icons/zeb-gmouse.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 128 256)
    install(FILES resources/icons/zeb-gmouse-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zeb-gmouse.png)
endforeach()
install(FILES resources/udev/70-zeb-gmouse.rules DESTINATION ${ZEB_UDEV_RULES_INSTALL_DIR})

# Debian package. Debian package names are lower case.
set(CPACK_PACKAGE_NAME zeb-gmouse)
set(CPACK_PACKAGE_VENDOR "ZEB")
set(CPACK_PACKAGE_CONTACT "ZEB developers <dev@zeb.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the KT7 gaming mouse")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Sets the seven buttons, the four DPI levels, the lighting modes and the fire time of the KT7 USB gaming\n"
    "mouse, keeps five profiles, and carries out the button functions the mouse leaves to the computer:\n"
    "key combinations, media keys, program launches and recorded keyboard macros. A udev rule gives the\n"
    "user at the seat access to the mouse without root. It can also run with a virtual mouse.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
