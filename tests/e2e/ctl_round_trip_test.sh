#!/usr/bin/env bash
# zeb-gmouse-ctl with and without the running driver, as a user runs them on an X display (run under
# xvfb-run), on a private session bus this test starts: without the driver the command reads the files;
# with the driver (virtual mouse, its reports logged) `profile apply 3` reaches the mouse through the
# driver, which then holds profile 3; a bad argument changes nothing; parallel changes without the driver
# all land; a command on another bus leaves the running driver's files alone; `Quit` over the bus ends the
# driver with the close routine. File names that are not UTF-8 are used as they are without the driver and
# refused with a message with it (a D-Bus string is UTF-8), never turned into another name. An installed
# copy run with the environment emptied by a user without a home folder refuses, and writes nothing. The
# application rules: the same app commands on app-profiles.ini and through the driver print the same, a
# bad name or profile number changes nothing either way, and a command off the driver's bus adds no rule.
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

echo "--- without the driver: file names that are not UTF-8"
bad=$'bad\xff.ini'
ctl profile export 2 "$work/$bad" || fail "export to a name that is not UTF-8 ended with status $?"
grep -q $'^\\[Config7\\]\r$' "$work/$bad" || fail "no profile export under the name given: $(ls "$work")"
status=0
ctl profile import "$work/$bad" 2 2>"$work/err.txt" || status=$?
[ "$status" -eq 0 ] || fail "import from a name that is not UTF-8 ended with status $status: $(cat "$work/err.txt")"
status=0
ctl profile import "$work/gone"$'\xff'".ini" 2 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "import of a missing file whose name is not UTF-8 ended with status $status (above 128: a crash)"
grep -q 'the file cannot be read' "$work/err.txt" || fail "message: $(cat "$work/err.txt")"

echo "--- without the driver: the application rules"
ctl app add game.exe 3 || fail "app add game.exe 3 ended with status $?"
ctl app add Blender 2 || fail "app add Blender 2 ended with status $?"
ctl app off || fail "app off ended with status $?"
grep -q '^Name2=Blender' "$work/app-profiles.ini" || fail "app-profiles.ini: $(cat "$work/app-profiles.ini")"
rules_on_file=$(out app list)
rules_json_on_file=$(out app list --json)
[ "$rules_on_file" = $'application rules: off (kept, not used)\nprofile 3  game.exe\nprofile 2  Blender' ] ||
    fail "app list on the file: $rules_on_file"
# A bad profile number or name, on the file and later through the driver: its exit status and a reason on
# stderr, and app-profiles.ini as it was.
bad_app_command() { # WHERE STATUS WORDS...
    local where=$1 want=$2 status=0
    shift 2
    ctl "$@" 2>"$work/err.txt" || status=$?
    [ "$status" -eq "$want" ] || fail "$where: '$*' ended with status $status: $(cat "$work/err.txt")"
    grep -q '^zeb-gmouse-ctl: ' "$work/err.txt" || fail "$where: '$*' said: $(cat "$work/err.txt")"
    cmp -s "$work/app-profiles.ini" "$work/rules.before" || fail "$where: '$*' changed app-profiles.ini"
}
bad_app_commands() {
    cp "$work/app-profiles.ini" "$work/rules.before"
    bad_app_command "$1" 2 app add blender 9
    bad_app_command "$1" 1 app add " blender" 3
    bad_app_command "$1" 1 app remove nothing.exe
}
bad_app_commands "on the file"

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

echo "--- the application rules through the driver"
[ "$(out app list)" = "$rules_on_file" ] || fail "app list through the driver: $(out app list)"
[ "$(out app list --json)" = "$rules_json_on_file" ] || fail "app list --json through the driver: $(out app list --json)"
ctl app on || fail "app on through the driver ended with status $?"
ctl app remove blender || fail "app remove blender through the driver ended with status $?"
ctl app add krita 4 || fail "app add krita 4 through the driver ended with status $?"
grep -q '^Name2=krita' "$work/app-profiles.ini" || fail "app-profiles.ini: $(cat "$work/app-profiles.ini")"
rules_through_driver=$(out app list)
[ "$rules_through_driver" = $'application rules: on\nprofile 3  game.exe\nprofile 4  krita' ] ||
    fail "app list through the driver: $rules_through_driver"
bad_app_commands "through the driver"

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
cp "$work/app-profiles.ini" "$work/rules.before"
status=0
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus" "$work/zeb-gmouse-ctl" app add other.exe 2 \
    2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "an app add beside the running driver gave status $status"
grep -q 'a running driver uses the files in .* but is not reachable' "$work/err.txt" ||
    fail "an app add beside the running driver said: $(cat "$work/err.txt")"
cmp -s "$work/app-profiles.ini" "$work/rules.before" || fail "app-profiles.ini changed behind the driver's back"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus" "$work/zeb-gmouse-ctl" profile show 2 >/dev/null ||
    fail "a read beside the running driver failed"

echo "--- file names that are not UTF-8 do not reach the driver changed"
names_before=$(ls "$work")
cp "$work/config.ini" "$work/config.before"
for command in "profile export 1 $work/x-"$'\xff'".ini" "profile import $work/$bad 3"; do
    status=0
    # shellcheck disable=SC2086 # the words of the command
    ctl $command 2>"$work/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "$command through the driver ended with status $status"
    grep -q 'the name is not UTF-8 text' "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
done
names_after=$(ls "$work")
[ "$names_before" = "$names_after" ] || fail "a file appeared: $(diff <(echo "$names_before") <(echo "$names_after"))"
cmp -s "$work/config.ini" "$work/config.before" || fail "config.ini changed"

echo "--- a change through the driver, then Quit"
ctl profile set 2 K2=paste || fail "set through the driver"
grep -qx 'K2=32             paste' <<<"$(out profile show 2)" || fail "profile 2 after the set: $(ctl profile show 2)"
dbus-send --session --print-reply --dest=org.zeb.GMouse /org/zeb/GMouse org.zeb.GMouse1.Quit >/dev/null ||
    fail "Quit"
for _ in $(seq 50); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
kill -0 "$driver" 2>/dev/null && fail "the driver did not end after Quit"
[ "$(tail -n 1 "$work/reports.log")" = '07 20 00 00 00 00 00 00' ] || fail "no host-exit report at the end"
grep -qx 'driver: not running' <<<"$(out status)" || fail "status after Quit"
[ "$(out app list)" = "$rules_through_driver" ] || fail "app list on the file after Quit: $(out app list)"

echo "--- an installed copy run with the environment emptied, by users without a home folder"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skipped: running as another user needs root and setpriv"
else
    installed=$work/installed
    mkdir -p "$installed/bin" "$installed/share/ZEB_GMouse"
    cp "$work/zeb-gmouse-ctl" "$work/ZEB_GMouse" "$installed/bin/"
    cp "$sample" "$installed/share/ZEB_GMouse/config.ini"
    cp "$work"/Macro_*.dat "$installed/share/ZEB_GMouse/"
    chmod 711 "$work"
    chmod -R a+rX "$installed"
    # nobody's home (/nonexistent) does not exist; a user id without an entry has no home at all.
    unlisted=
    for id in $(seq 61000 61999); do getent passwd "$id" >/dev/null || { unlisted=$id; break; }; done
    [ -n "$unlisted" ] || fail "no free user id"
    home_of_nobody=$(getent passwd nobody | cut -d: -f6)
    [ -e "$home_of_nobody" ] && home_existed=1 || home_existed=
    (cd "$installed" && find . -exec stat -c '%n %s %Y' {} + | sort) >"$work/tree.before"
    for who in "nobody nogroup" "$unlisted $unlisted"; do
        read -r user group <<<"$who"
        as_user() { (cd / && setpriv --reuid="$user" --regid="$group" --clear-groups env -i "$@"); }
        status=0
        as_user "$installed/bin/zeb-gmouse-ctl" --virtual-mouse profile apply 1 >"$work/out.txt" 2>&1 || status=$?
        [ "$status" -eq 1 ] || fail "ctl as $user: status $status: $(cat "$work/out.txt")"
        grep -qx 'zeb-gmouse-ctl: profile 1: no folder for the settings: .*; set HOME and try again' "$work/out.txt" ||
            fail "ctl as $user said: $(cat "$work/out.txt")"
        status=0
        as_user "$installed/bin/ZEB_GMouse" --virtual-mouse >"$work/out.txt" 2>&1 || status=$?
        [ "$status" -eq 1 ] || fail "driver as $user: status $status: $(cat "$work/out.txt")"
        grep -qx 'ZEB_GMouse: no folder for the settings: .*' "$work/out.txt" ||
            fail "driver as $user said: $(cat "$work/out.txt")"
    done
    (cd "$installed" && find . -exec stat -c '%n %s %Y' {} + | sort) >"$work/tree.after"
    cmp -s "$work/tree.before" "$work/tree.after" ||
        fail "the installed tree changed: $(diff "$work/tree.before" "$work/tree.after")"
    [ -n "$home_existed" ] || [ ! -e "$home_of_nobody" ] || fail "$home_of_nobody was made"
fi
echo "PASS"
