#!/usr/bin/env bash
# Ctrl+C in scripts/run on a machine without a display, as a terminal gives it: the start path
# (scripts/start-driver) runs as a job of its own process group with no DISPLAY and no session bus, and
# SIGINT goes to that whole group. The driver must end through its close routine (07 20 is the last report
# the mouse heard, no broken X connection), the script with the driver's status 0, and the virtual X server
# it started must be gone afterwards. The start without a session bus says so in one line, once.
#
# usage: run_interrupt_test.sh BUILD_BIN_FOLDER START_SCRIPT
set -euo pipefail
bin=$(cd "$1" && pwd)
start=$2
source "$(dirname "$0")/e2e_common.sh"

on_failure() {
    echo "--- script output:"; cat "$work/out.log" 2>/dev/null
    echo "--- script errors:"; cat "$work/err.log" 2>/dev/null
    echo "--- reports:"; tail -n 5 "$work/reports.log" 2>/dev/null
}

# The bin folder's program with its own config.ini and skin link, so that the build's files stay as they are.
copy_program "$bin"
cp "$bin/zeb_screenshot" "$work/"

# Job control: the job gets a process group of its own, as the command a terminal runs in the foreground.
set -m
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_SESSION_TYPE \
    ZEB_RUN_SCREENSHOT="$work/run.png" \
    "$start" "$work" --virtual-mouse-log "$work/reports.log" >"$work/out.log" 2>"$work/err.log" &
job=$!
set +m
pids+=("$job")

for _ in $(seq 300); do
    grep -q 'Ctrl+C ends it' "$work/out.log" 2>/dev/null && break
    kill -0 "$job" 2>/dev/null || fail "the start script ended by itself"
    sleep 0.1
done
grep -q 'Ctrl+C ends it' "$work/out.log" || fail "the driver did not come up"
wait_for_profile_sent || fail "the profile did not reach the mouse"
[ -s "$work/run.png" ] || fail "no picture of the screen"

display=$(sed -n 's/.*runs on the virtual display :\([0-9]*\)\..*/\1/p' "$work/out.log")
[ -n "$display" ] || fail "no display number in the output"
# The X server the script started is its child.
xvfb=$(pgrep -P "$job" -x Xvfb || true)
[ -n "$xvfb" ] && kill -0 "$xvfb" 2>/dev/null || fail "the script runs no X server for display :$display"
pids+=("$xvfb")
[ "$(ps -o pgid= -p "$xvfb" | tr -d ' ')" != "$job" ] || fail "the X server is in the terminal's process group"

# Ctrl+C.
kill -INT -- "-$job"
status=0
for _ in $(seq 200); do kill -0 "$job" 2>/dev/null || break; sleep 0.1; done
kill -0 "$job" 2>/dev/null && fail "the script did not end after Ctrl+C"
wait "$job" || status=$?
[ "$status" -eq 0 ] || fail "the script ended with status $status after Ctrl+C"
tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after Ctrl+C: $(tail -n 1 "$work/reports.log")"
grep -q 'XIO' "$work/err.log" && fail "the driver lost its X connection"
for _ in $(seq 50); do kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
kill -0 "$xvfb" 2>/dev/null && fail "the X server $xvfb still runs after the script ended"

# One line says the shell tool cannot reach the driver, and why.
[ "$(grep -c 'session bus' "$work/err.log")" -eq 1 ] || fail "not one line about the session bus"
grep -qx 'ZEB_GMouse: no session bus (DBUS_SESSION_BUS_ADDRESS is not set): zeb-gmouse-ctl and scripts cannot reach this driver; the window works without them' \
    "$work/err.log" || fail "the session bus line is not the expected one"
echo "Ctrl+C in the run script ends the driver, then its X server: OK"
