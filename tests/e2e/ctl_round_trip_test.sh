#!/usr/bin/env bash
# zeb-gmouse-ctl with and without the running driver, as a user runs them on an X display (run under
# xvfb-run), on a private session bus this test starts: without the driver the command reads the files;
# with the driver (virtual mouse, its reports logged) `profile apply 3` reaches the mouse through the
# driver, which then holds profile 3; a bad argument changes nothing; parallel changes without the driver
# all land; a command on another bus leaves the running driver's files alone; `Quit` over the bus ends the
# driver with the close routine.
#
# usage: ctl_round_trip_test.sh BUILD_BIN_FOLDER SAMPLE_CONFIG_INI
set -euo pipefail
bin=$(cd "$1" && pwd)
sample=$2
source "$(dirname "$0")/e2e_common.sh"
copy_program "$bin" "$sample"
cp "$bin/zeb-gmouse-ctl" "$work/"
ctl() { "$work/zeb-gmouse-ctl" "$@"; }
# The output of a command, whole (grep -q on a pipe would end it early and fail the pipe).
out() { "$work/zeb-gmouse-ctl" "$@" 2>&1 || true; }

# A session bus of this test only.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS

echo "--- without the driver: the files"
grep -qx 'driver: not running' <<<"$(out status)" || fail "status without the driver: $(ctl status)"
grep -qx 'K4=31             copy' <<<"$(out profile show 3)" || fail "profile show 3: $(ctl profile show 3)"

echo "--- without the driver: five commands at once each change their own profile, and every change lands"
cp "$work/config.ini" "$work/config.sample"
for round in 1 2 3 4; do
    set_pids=()
    for n in 1 2 3 4 5; do
        ctl profile set "$n" "FIRE_TIME=$((200 + 10 * round + n))" 2>>"$work/set.err" &
        set_pids+=($!)
    done
    for pid in "${set_pids[@]}"; do wait "$pid" || fail "a parallel profile set failed: $(cat "$work/set.err")"; done
    for n in 1 2 3 4 5; do
        grep -qE "^FIRE_TIME=$((200 + 10 * round + n))( |$)" <<<"$(out profile show "$n")" ||
            fail "round $round: the change of profile $n was lost: $(ctl profile show "$n" | grep FIRE_TIME)"
    done
done
ls -A "$work" | grep -q 'zeb-tmp\|zeb-lock\|zeb-recover' && fail "left beside the files: $(ls -A "$work")"
cp "$work/config.sample" "$work/config.ini"

echo "--- with the driver"
"$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" 2>"$work/driver.err" &
pids+=($!)
driver=$!
for _ in $(seq 100); do grep -qx 'driver: running' <<<"$(out status)" && break; sleep 0.1; done
grep -qx 'driver: running' <<<"$(out status)" || fail "the driver did not take its name on the bus; its errors: $(cat "$work/driver.err"); windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | tr "\n" " ")"
grep -qx 'profile: 1' <<<"$(out status)" || fail "status: $(ctl status)"
wait_for_profile_sent || fail "the profile did not reach the mouse"

lines_before=$(wc -l <"$work/reports.log")
ctl profile apply 3 || fail "profile apply 3 ended with status $?"
# Profile 3 of the sample config.ini: buttons 1..3 the mouse's own, 4..7 copy, paste, undo, computer
# (host-executed, device code 31) on device buttons 5, 4, 6, 9; fire time 100 ms (12 units of 8 ms).
expected='07 10 01 01 00 00 00 00
07 10 02 02 00 00 00 00
07 10 03 03 00 00 00 00
07 10 05 1f 00 00 00 00
07 10 04 1f 00 00 00 00
07 10 06 1f 00 00 00 00
07 10 09 1f 00 00 00 00'
for _ in $(seq 50); do tail -n +"$((lines_before + 1))" "$work/reports.log" | grep -q '^07 12 ' && break; sleep 0.1; done
sent=$(tail -n +"$((lines_before + 1))" "$work/reports.log")
[ "$(grep '^07 10 ' <<<"$sent")" = "$expected" ] || fail "button reports after apply 3: $sent"
[ "$(tail -n 1 <<<"$sent")" = '07 12 0c 00 00 00 00 00' ] || fail "last report after apply 3: $sent"
grep -qx 'profile: 3' <<<"$(out status)" || fail "the driver does not hold profile 3: $(ctl status)"
grep -q '^CurConfig=3' "$work/config.ini" || fail "CurConfig is not 3"

echo "--- a bad argument through the driver changes nothing"
cp "$work/config.ini" "$work/config.before"
status=0
ctl profile set 3 DPI_SET1=7 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "DPI step 7 gave status $status"
grep -q 'DPI_SET1=7 is out of range' "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
cmp -s "$work/config.ini" "$work/config.before" || fail "config.ini changed"
status=0
ctl profile apply 9 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "profile 9 gave status $status"

echo "--- a command that cannot reach the driver over its bus writes nothing"
cp "$work/config.ini" "$work/config.before"
status=0
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus" "$work/zeb-gmouse-ctl" profile set 2 FIRE_TIME=250 \
    2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "a set beside the running driver gave status $status"
[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q 'a running driver uses the files in .* but is not reachable' "$work/err.txt" ||
    fail "message: $(cat "$work/err.txt")"
cmp -s "$work/config.ini" "$work/config.before" || fail "config.ini changed behind the driver's back"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus" "$work/zeb-gmouse-ctl" profile show 2 >/dev/null ||
    fail "a read beside the running driver failed"

echo "--- a change through the driver, then Quit"
ctl profile set 2 K2=paste || fail "set through the driver"
grep -qx 'K2=32             paste' <<<"$(out profile show 2)" || fail "profile 2 after the set: $(ctl profile show 2)"
dbus-send --session --print-reply --dest=org.zeb.GMouse /org/zeb/GMouse org.zeb.GMouse1.Quit >/dev/null ||
    fail "Quit"
for _ in $(seq 50); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
kill -0 "$driver" 2>/dev/null && fail "the driver did not end after Quit"
[ "$(tail -n 1 "$work/reports.log")" = '07 20 00 00 00 00 00 00' ] || fail "no host-exit report at the end"
grep -qx 'driver: not running' <<<"$(out status)" || fail "status after Quit"
echo "PASS"
