#!/usr/bin/env bash
# The program in a GNOME Wayland session: the real gnome-shell (--headless --wayland --virtual-monitor) with
# Debian's AppIndicator extension (ubuntu-appindicators@ubuntu.com) enabled, on a private session bus and a
# second private bus as its system bus, GNOME's settings in a dconf database of the test's own. Checks:
# the window is an X client of mutter's XWayland with its shape; a function pop-up opens at the bottom-left
# corner of the cell clicked; × registers the tray item with the extension's watcher and its activation
# brings the window back; the driver sets GNOME's mouse speed and puts the desktop's own value back at
# SIGTERM, with 07 20 to the mouse; the item exports its menu (Show Window, Exit Driver); an X client with
# a rule of app-profiles.ini gets the focus and the mouse its profile, another X client and the user's own
# profile comes back; SIGTERM to gnome-shell (a logout) ends the driver too, and the mouse still hears 07 20
# and GNOME's mouse speed is back at the desktop's own value.
#
# usage: gnome_session_test.sh BUILD_BIN_FOLDER      (exit 77: GNOME Shell, the extension or the tools are
#                                                      not installed)
set -euo pipefail
bin=$(cd "$1" && pwd) # absolute: the work folder links the skins from there
here=$(cd "$(dirname "$0")" && pwd)
extension=ubuntu-appindicators@ubuntu.com
for tool in gnome-shell Xwayland xdotool xwininfo gdbus gsettings; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -d "/usr/share/gnome-shell/extensions/$extension" ] || { echo "SKIP: gnome-shell-extension-appindicator missing"; exit 77; }
[ -x /usr/libexec/dconf-service ] || { echo "SKIP: dconf-service missing"; exit 77; }
/usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "SKIP: python3-gi missing"; exit 77; }
source "$here/e2e_common.sh"
source "$here/session_common.sh"
source "$here/gnome_common.sh"
on_failure() {
    [ ! -f "$work/shell.log" ] || grep -v '^$' "$work/shell.log" | tail -n 15
    [ ! -s "$work/driver.err" ] || cat "$work/driver.err"
    [ ! -f "$work/reports.log" ] || { echo "last reports:"; tail -n 3 "$work/reports.log"; }
    kill -0 "${shell:-0}" 2>/dev/null && echo "gnome-shell still runs" || echo "gnome-shell has ended"
    echo "DISPLAY=${DISPLAY:-} XAUTHORITY=${XAUTHORITY:-}"
}
copy_program "$bin"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
pointer_does() {
    local answer
    echo "$*" >&"${pointer[1]}"
    read -r -t 10 answer <&"${pointer[0]}" && [ "$answer" = ok ] || fail "the pointer did not $*"
}
# The click goes only where XWayland has the pointer: anything of the shell's own over that place (a banner,
# the overview) takes the pointer from the X windows, and the click would go astray unseen.
at() { [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)" = "x:$1 y:$2" ]; }
click() {
    pointer_does move "$1" "$2"
    for _ in $(seq 20); do at "$1" "$2" && break; sleep 0.1; done
    at "$1" "$2" || fail "XWayland does not have the pointer at $1,$2: $(xdotool getmouselocation 2>&1)"
    pointer_does click
    sleep 0.3
}
speed() { gsettings get org.gnome.desktop.peripherals.mouse speed; }

echo "--- a private session bus and a private system bus"
start_buses

# The user's settings before the session: the extension enabled, and a mouse speed of the user's own that
# the driver must put back.
gsettings set org.gnome.shell enabled-extensions "['$extension']"
gsettings set org.gnome.desktop.peripherals.mouse speed 0.5
# Without GDM, GNOME Shell says in a banner at the top of the screen, over the main window's ×, that it
# cannot lock the screen (screen locking off or not): the test's user has Do Not Disturb on.
gsettings set org.gnome.desktop.notifications show-banners false
own_speed=$(speed)

# Starts gnome-shell; the AppIndicator extension runs and serves the watcher (state 1: running).
start_shell() {
    launch_shell
    for _ in $(seq 100); do
        [ "$(extension_state "$extension")" = 1 ] && watcher_property ProtocolVersion >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "the AppIndicator extension is not running (state: $(extension_state "$extension"))"
}

driver_env="XDG_CURRENT_DESKTOP=GNOME"
write_x_client_rule
start_shell
leave_overview
# The session's pointer, there before the driver starts (see gnome_input.py).
coproc pointer { /usr/bin/python3 "$here/../desktop/gnome_input.py" 1280 1024; }
pids+=($!)
read -r -t 10 answer <&"${pointer[0]}" && [ "$answer" = ok ] || fail "no pointer from mutter's remote-desktop service"
start_driver
head -n 1 "$work/reports.log" | grep -qx '07 10 01 01 00 00 00 00' || fail "first report: $(head -n 1 "$work/reports.log")"

echo "--- the window is shaped"
xwininfo -shape -id "$main_window" | grep -q 'Window shape extents' || fail "the window has no bounding shape"

echo "--- the driver sets GNOME's mouse speed"
for _ in $(seq 30); do [ "$(speed)" != "$own_speed" ] && break; sleep 0.1; done
driver_speed=$(speed)
[ "$driver_speed" != "$own_speed" ] || fail "GNOME's mouse speed stayed at $own_speed"

echo "--- a function pop-up opens at the bottom-left corner of the cell clicked"
opens_popup_where_asked

echo "--- × puts the icon into the extension's watcher; its activation brings the window back"
hides_into_tray_and_back

echo "--- SIGTERM to the driver: 07 20, and GNOME's mouse speed is the user's own again"
ends_through_the_close_routine "$driver"
[ "$(speed)" = "$own_speed" ] || fail "GNOME's mouse speed after the driver ended: $(speed), the user's own: $own_speed"

: >"$work/reports.log"
start_driver
for _ in $(seq 30); do [ "$(speed)" = "$driver_speed" ] && break; sleep 0.1; done
[ "$(speed)" = "$driver_speed" ] || fail "the second start set GNOME's mouse speed to $(speed), the first $driver_speed"
click_cell 13
registered_item || fail "× registered no item with the extension's watcher (second start)"
echo "--- the tray item exports its menu (Show Window, Exit Driver)"
exports_tray_menu

echo "--- an X client with a rule gets the focus: its profile; another one: the user's own back"
follows_x_client_focus

compositor_end_gives_goodbye "$shell" gnome-shell
echo "--- ... and puts the user's mouse speed back"
[ "$(speed)" = "$own_speed" ] ||
    fail "GNOME's mouse speed after gnome-shell ended: $(speed), the user's own: $own_speed"
echo "PASS"
