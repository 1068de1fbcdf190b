#!/usr/bin/env bash
# The driver for a screen reader and for the keyboard alone, through the real AT-SPI registry, on an X
# display (run under xvfb-run): a session bus of its own with at-spi2-core's bus launcher, the driver with
# the virtual mouse and Qt's accessibility bridge on, and accessibility_check.py reading and acting on the
# tree (tables of each page printed), checking the effects through the mouse's reports and the D-Bus status.
#
# usage: accessibility_test.sh BUILD_BIN_FOLDER
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_common.sh"
copy_program "$bin"
cp "$bin/zeb-gmouse-ctl" "$work/"

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "no Atspi for python3"; exit 77; }

on_failure() {
    echo "--- driver's stderr"
    cat "$work/driver.err" 2>/dev/null || true
}

dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS
"$launcher" --launch-immediately &
pids+=($!)
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
done

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" 2>"$work/driver.err" &
pids+=($!)
wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the main window did not show"
wait_for_profile_sent || fail "the profile did not reach the mouse"

/usr/bin/python3 "$here/accessibility_check.py" "$work" || fail "accessibility check"
echo "accessibility test passed"
