#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
# Sourced by scripts/run and scripts/test; safe to run again.
set -euo pipefail

ZEB_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    libhidapi-dev libx11-dev libxcb1-dev libxtst-dev libxfixes-dev libudev-dev dbus-daemon libdbus-1-dev
    qt6-base-dev libgl-dev xvfb xauth fonts-wqy-microhei trayer xdotool
    dpkg-dev desktop-file-utils lintian appstream man-db groff-base zsh fish
    haskell-status-notifier-item-utils
    weston xwayland qt6-wayland
    libglib2.0-dev gsettings-desktop-schemas
    # the characters of the desktop's keyboard layout where no X server tells them, and the layouts' tests
    libxkbcommon-dev
    # the driver under the real KWin (tests/e2e/kwin_session_test.sh): the compositor, Plasma's tray watcher
    # (kded5's module from plasma-workspace), KWin's fake-input protocol for the clicks, its screenshot
    # service read through python3-gi, xwininfo and xmessage
    kwin-wayland kded5 plasma-workspace plasma-wayland-protocols libwayland-dev x11-utils python3-gi
    # a native Wayland window there whose activation KWin's script reports (GTK 3 through python3-gi)
    gir1.2-gtk-3.0
    # and under the real GNOME Shell (tests/e2e/gnome_session_test.sh), with Debian's AppIndicator extension
    # and GNOME's settings in dconf
    gnome-shell mutter gnome-shell-extension-appindicator dconf-service
    # the window read and pressed as a screen reader does (tests/e2e/accessibility_test.sh): the AT-SPI bus
    # launcher and registry, and libatspi for python3 through GObject introspection
    at-spi2-core gir1.2-atspi-2.0
    # the driver's own GNOME Shell extension loaded and driven outside the shell (tests/gnome)
    gjs
    # exit() forced on a thread of the running driver other than its own (tests/e2e/display_loss_test.sh)
    gdb
)

zeb_install_deps() {
    local missing=()
    local pkg
    for pkg in "${ZEB_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds one build directory: zeb_build <dir> [cmake options...] -- [targets...]
zeb_build() {
    local dir=$1
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    targets=("$@")
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cmake -S "$root" -B "$root/$dir" -G Ninja "${options[@]}" >/dev/null
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$root/$dir" -j "$(nproc)" --target "${targets[@]}"
    else
        cmake --build "$root/$dir" -j "$(nproc)"
    fi
}
