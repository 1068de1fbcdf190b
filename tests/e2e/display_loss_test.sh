#!/usr/bin/env bash
# The X server goes first, as at a Wayland logout or a compositor crash that takes XWayland with it: the
# driver runs on a virtual X server of this test with GNOME's mouse speed (real GSettings, a keyfile
# backend in the test's folder so that this script sees what the driver wrote), the server is killed, and
# the driver still ends with its goodbye: the last report the mouse heard is 07 20, the user's speed is back,
# the file that kept it is gone, and the status is 1 (the display died). Then a driver killed with SIGKILL
# leaves the speed changed and its file behind; the next start puts the user's speed back first. Where
# weston and XWayland are installed, the same goodbye when a Wayland compositor ends (SIGTERM, as at a
# logout) and takes XWayland with it. Where gdb is installed, the same goodbye when exit() runs on the focus
# watcher's thread, and the status exit() was given.
#
# usage: display_loss_test.sh BUILD_BIN_FOLDER      (exit 77: Xvfb, gsettings or GNOME's schema missing)
set -euo pipefail
bin=$(cd "$1" && pwd)
schema=/usr/share/glib-2.0/schemas/org.gnome.desktop.peripherals.gschema.xml
for tool in Xvfb gsettings glib-compile-schemas xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$schema" ] || { echo "SKIP: $schema missing"; exit 77; }
source "$(dirname "$0")/e2e_common.sh"
on_failure() {
    echo "--- driver errors:"; cat "$work/driver.err" 2>/dev/null
    echo "--- reports:"; tail -n 5 "$work/reports.log" 2>/dev/null
    echo "--- remembered:"; cat "${remembered:-}" 2>/dev/null
}
copy_program "$bin"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM

# GNOME's desktop as far as the driver sees it: the peripherals schema, and settings in a key file.
mkdir "$work/schemas"
cp "$schema" /usr/share/glib-2.0/schemas/org.gnome.desktop.enums.xml "$work/schemas/"
glib-compile-schemas "$work/schemas"
export GSETTINGS_SCHEMA_DIR="$work/schemas" XDG_DATA_DIRS="$work/schemas" GSETTINGS_BACKEND=keyfile
export XDG_CONFIG_HOME="$work/config" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11
speed() { gsettings get org.gnome.desktop.peripherals.mouse speed; }
gsettings set org.gnome.desktop.peripherals.mouse speed 0.25
[ "$(speed)" = 0.25 ] || fail "the key file backend does not keep the speed: $(speed)"
remembered="$XDG_STATE_HOME/ZEB_GMouse/desktop-pointer-speed"

# Starts a virtual X server of its own, the DISPLAY from here on; its process in $xserver.
start_x_server() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xserver=$!
    pids+=("$xserver")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=:$(head -n 1 "$work/display")
    [ "$display" != : ] || fail "Xvfb did not start"
    export DISPLAY=$display
}

# Starts the driver; its process in $driver, once it has sent the whole profile and changed
# the desktop's speed.
start_driver() {
    rm -f "$work/reports.log"
    "$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" 2>"$work/driver.err" &
    driver=$!
    pids+=("$driver")
    wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the main window did not show"
    wait_for_profile_sent || fail "the profile did not reach the mouse"
    [ "$(speed)" != 0.25 ] || fail "the driver did not change GNOME's speed"
    [ -f "$remembered" ] || fail "the user's speed is not kept in the user's state folder"
    grep -q '^Value=0.25' "$remembered" || fail "kept: $(cat "$remembered")"
}

# Waits for the driver to end; its status in $status.
wait_for_end() {
    status=0
    for _ in $(seq 100); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$driver" 2>/dev/null && fail "the driver did not end: $1"
    wait "$driver" || status=$?
}

echo "--- the X server dies under the running driver"
start_x_server
start_driver
kill -KILL "$xserver"
wait_for_end "after its X server died"
[ "$status" -eq 1 ] || fail "the driver ended with status $status, not 1, after its X server died"
grep -q 'X11 connection broke' "$work/driver.err" || fail "no word of the broken X connection"
tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after the X server died: $(tail -n 1 "$work/reports.log")"
[ "$(grep -c '^07 20 ' "$work/reports.log")" -eq 1 ] || fail "not one goodbye"
[ "$(speed)" = 0.25 ] || fail "GNOME's speed after the X server died: $(speed)"
[ ! -e "$remembered" ] || fail "the kept speed is still there after it was put back"

echo "--- SIGKILL leaves the speed changed; the next start puts it back"
start_x_server
start_driver
kill -KILL "$driver"
wait_for_end "after SIGKILL"
[ "$(speed)" != 0.25 ] || fail "SIGKILL left the user's speed?"
[ -f "$remembered" ] || fail "SIGKILL took the kept speed away"
# The next start puts 0.25 back before it changes the speed again, so it keeps 0.25 (not the killed run's).
start_driver
ends_through_the_close_routine "$driver"
[ "$(speed)" = 0.25 ] || fail "GNOME's speed after the next driver's end: $(speed)"
[ ! -e "$remembered" ] || fail "the kept speed is still there after a normal end"

if command -v gdb >/dev/null; then
    echo "--- exit() on the focus watcher's thread while the driver's thread runs on"
    # As a library may end the process from a thread of its own: the goodbye once, then the status, no crash.
    start_x_server
    start_driver
    gdb -p "$driver" -batch -nx -ex 'set confirm off' \
        -ex 'python [t.switch() for t in gdb.selected_inferior().threads() if t.name == "zeb-focus-x11"]' \
        -ex 'python print("on thread", gdb.selected_thread().name)' \
        -ex 'call (void)exit(3)' >"$work/gdb.out" 2>&1 || true
    grep -q '^on thread zeb-focus-x11$' "$work/gdb.out" || fail "no focus watcher's thread: $(cat "$work/gdb.out")"
    wait_for_end "after exit() on the focus watcher's thread"
    [ "$status" -eq 3 ] || fail "the driver ended with status $status, not 3, after exit(3) on another thread"
    tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after exit(3): $(tail -n 1 "$work/reports.log")"
    [ "$(grep -c '^07 20 ' "$work/reports.log")" -eq 1 ] || fail "not one goodbye after exit(3)"
    [ "$(speed)" = 0.25 ] || fail "GNOME's speed after exit(3) on another thread: $(speed)"
    kill -KILL "$xserver"
else
    echo "--- no gdb: exit() on another thread is not tried"
fi

if command -v weston >/dev/null && command -v Xwayland >/dev/null; then
    echo "--- the Wayland compositor ends under the running driver and takes XWayland with it"
    start_weston
    export DISPLAY=$x_display XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=zeb-wayland
    start_driver
    kill -TERM "$compositor"
    wait_for_end "after the compositor ended"
    [ "$status" -eq 1 ] || fail "the driver ended with status $status, not 1, after the compositor ended"
    tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after the compositor ended: $(tail -n 1 "$work/reports.log")"
    [ "$(speed)" = 0.25 ] || fail "GNOME's speed after the compositor ended: $(speed)"
    [ ! -e "$remembered" ] || fail "the kept speed is still there after the compositor ended"
else
    echo "--- no weston or XWayland: the compositor's end is not tried"
fi
echo "The goodbye survives the display, and a killed driver's speed comes back: OK"
