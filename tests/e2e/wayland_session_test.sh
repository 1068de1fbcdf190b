#!/usr/bin/env bash
# The program started in a Wayland session, as on GNOME or KDE Plasma, under a real compositor: weston
# with its headless backend and XWayland. The window comes up as an X client of XWayland (a native
# Wayland window could not place its pop-ups); where /dev/uinput cannot be opened the user is told once
# that keys reach only X applications; SIGTERM while that message is open still ends the driver through
# the close routine (the mouse hears 07 20) with status 0.
#
# usage: wayland_session_test.sh BUILD_BIN_FOLDER      (exit 77: weston or XWayland is not installed)
set -euo pipefail
bin=$1
command -v weston >/dev/null && command -v Xwayland >/dev/null || { echo "SKIP: weston or Xwayland missing"; exit 77; }
source "$(dirname "$0")/e2e_common.sh"
on_failure() {
    [ ! -f "$work/weston.log" ] || tail -n 20 "$work/weston.log"
    [ ! -s "$work/driver.err" ] || cat "$work/driver.err"
}
copy_program "$bin"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

echo "--- weston, headless, with XWayland"
start_weston
# The windows are looked for on XWayland.
export DISPLAY=$x_display

echo "--- the driver in the Wayland session"
env XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=zeb-wayland DISPLAY="$x_display" \
    "$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" 2>"$work/driver.err" &
pids+=($!)
driver=$!
wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the window is not an X client of XWayland"
wait_for_profile_sent || fail "the profile did not reach the mouse"
head -n 1 "$work/reports.log" | grep -qx '07 10 01 01 00 00 00 00' || fail "first report: $(head -n 1 "$work/reports.log")"

if [ -w /dev/uinput ]; then
    echo "--- /dev/uinput opens here: no message"
    sleep 1
    xdotool search --name '^ZEB_GMouse$' >/dev/null 2>&1 && fail "a message although uinput opens"
else
    echo "--- /dev/uinput cannot be opened: the user is told once"
    wait_for_window '^ZEB_GMouse$' >/dev/null || fail "no message about keys reaching only X applications"
    [ "$(xdotool search --onlyvisible --name '^ZEB_GMouse$' | wc -l)" -eq 1 ] || fail "more than one message"
fi

echo "--- SIGTERM ends the driver through the close routine"
ends_through_the_close_routine "$driver"
echo "PASS"
