#!/usr/bin/env bash
# The program as a user starts it, on an X display (run under xvfb-run), from a copy of the build's
# program folder: with the virtual mouse it shows its window, writes the whole profile to the mouse
# (checked through --virtual-mouse-log) and saves it; a second start ends at once and leaves one window;
# an unknown option is refused; SIGTERM ends it through the close routine (the mouse hears 07 20) with
# status 0; without any mouse, or with layout files missing from the skin, it tells the user once and ends
# with a failure status once the message is closed (leaving no process behind); SIGTERM while the factory
# reset's message is open ends it there: the mouse hears nothing after 07 20 and the files stay.
#
# usage: program_test.sh BUILD_BIN_FOLDER
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_common.sh"
copy_program "$bin"

# The driver $1 shows a message box; once it is closed the driver has ended, with a failure status (a
# second box, or a driver idling on without a window, fails). $2 says which start it was.
ends_after_one_message() {
    local box status=0
    box=$(wait_for_window '^ZEB_GMouse$' | head -n 1) || fail "no message $2"
    xdotool windowfocus --sync "$box" key --clearmodifiers Return
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then fail "the driver $2 did not end after its message"; fi
    wait "$1" || status=$?
    [ "$status" -ne 0 ] || fail "the driver $2 ended with status 0"
}

echo "--- start with the virtual mouse"
"$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" &
pids+=($!)
driver=$!
wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the main window did not show"
wait_for_profile_sent || fail "the profile did not reach the mouse: $(cat "$work/reports.log" 2>&1)"
head -n 1 "$work/reports.log" | grep -qx '07 10 01 01 00 00 00 00' || fail "first report: $(head -n 1 "$work/reports.log")"
grep -q '^07 11 ' "$work/reports.log" || fail "no wheel-switch report"
grep -q '^07 12 ' "$work/reports.log" || fail "no fire-time report"
grep -q '^\[Config6\]' "$work/config.ini" || fail "the profile was not saved as Config6"

echo "--- a function chosen in the pop-up reaches the mouse with Apply"
# Centre of main cell $1 of the English layout, in the window (which sits at the screen's origin).
cell_centre() {
    iconv -f UTF-16LE -t UTF-8 "$work/skins/INI_EN/skin_main_en.ini" | tr -d '\r' |
        awk -F'[=,]' -v n="$1" '$1 == n && NF >= 6 { print int($3 + $5 / 2), int($4 + $6 / 2); exit }'
}
main_window=$(xdotool search --onlyvisible --name '^KT7 GAMING MOUSE$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$main_window")"
origin_x=$X origin_y=$Y
click_at() {
    xdotool mousemove $(( origin_x + $1 )) $(( origin_y + $2 ))
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
read -r fx fy < <(cell_centre 26) # function cell of button 2
click_at "$fx" "$fy"
popup=$(wait_for_window '^MainMenuDlg$' | head -n 1) || fail "no function pop-up"
eval "$(xdotool getwindowgeometry --shell "$popup")"
row_height=$(( (HEIGHT - 1) / 10 ))
# Row 4 of the pop-up: function 4, which the mouse performs itself.
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + 3 * row_height + row_height / 2 ))
sleep 0.2
xdotool click 1
for _ in $(seq 50); do xdotool search --onlyvisible --name '^MainMenuDlg$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name '^MainMenuDlg$' >/dev/null 2>&1 && fail "the pop-up stayed open"
lines_before=$(wc -l < "$work/reports.log")
read -r ax ay < <(cell_centre 3) # apply
click_at "$ax" "$ay"
for _ in $(seq 50); do [ "$(wc -l < "$work/reports.log")" -gt "$lines_before" ] && break; sleep 0.1; done
tail -n +"$(( lines_before + 1 ))" "$work/reports.log" | grep -q '^07 10 02 04 ' ||
    fail "Apply did not send button 2's new function: $(tail -n +"$(( lines_before + 1 ))" "$work/reports.log" | head -n 3)"

echo "--- a second start ends at once and opens no window"
timeout 10 "$work/ZEB_GMouse" --virtual-mouse || fail "the second start did not end by itself (status $?)"
[ "$(xdotool search --name '^KT7 GAMING MOUSE$' | wc -l)" -eq 1 ] || fail "more than one main window"
kill -0 "$driver" || fail "the first driver ended"

echo "--- unknown options are refused"
status=0
"$work/ZEB_GMouse" --bogus 2>"$work/usage.txt" || status=$?
[ "$status" -eq 2 ] || fail "unknown option gave status $status"
grep -q 'usage: ZEB_GMouse' "$work/usage.txt" || fail "no usage text"

echo "--- SIGTERM (logout) ends the driver through the close routine"
ends_through_the_close_routine "$driver"

if grep -qis 'HID_ID=.*:000018F8:00000F99' /sys/bus/hid/devices/*/uevent; then
    echo "--- a real mouse is attached: the start without a mouse is not tried"
else
    echo "--- without a mouse: the message, then the end"
    "$work/ZEB_GMouse" &
    pids+=($!)
    ends_after_one_message $! "without a mouse"
fi

echo "--- two layout files missing: one message, then the end"
broken="$work/broken"
mkdir "$broken"
cp "$bin/ZEB_GMouse" "$bin/config.ini" "$bin"/Macro_*.dat "$broken/"
cp -rs "$(cd "$bin/skins" && pwd)" "$broken/skins"
rm "$broken/skins/INI_EN/skin_main_en.ini" "$broken/skins/INI_EN/skin_advance_en.ini"
config_before=$(md5sum < "$broken/config.ini")
"$broken/ZEB_GMouse" --virtual-mouse-log "$broken/reports.log" &
pids+=($!)
ends_after_one_message $! "without its layout files"
[ ! -s "$broken/reports.log" ] || fail "reports after the close routine: $(head -n 3 "$broken/reports.log")"
[ "$(md5sum < "$broken/config.ini")" = "$config_before" ] || fail "config.ini rewritten after the close routine"

echo "--- SIGTERM while the factory reset tells of damaged default macros: nothing after the host exit"
reset="$work/reset"
mkdir "$reset"
cp "$bin/ZEB_GMouse" "$bin/config.ini" "$bin"/Macro_*.dat "$reset/"
cp -rs "$(cd "$bin/skins" && pwd)" "$reset/skins"
rm "$reset/skins/INI_EN/defMacro.dat"
printf '[Macros]\r\nmacroNum=1\r\n0=12\r\n' > "$reset/skins/INI_EN/defMacro.dat"
"$reset/ZEB_GMouse" --virtual-mouse-log "$reset/reports.log" &
pids+=($!)
resetting=$!
wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the main window did not show for the reset"
for _ in $(seq 50); do grep -q '^07 12 ' "$reset/reports.log" 2>/dev/null && break; sleep 0.1; done
main_window=$(xdotool search --onlyvisible --name '^KT7 GAMING MOUSE$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$main_window")"
origin_x=$X origin_y=$Y
read -r rx ry < <(cell_centre 16) # factory reset
click_at "$rx" "$ry"
wait_for_window '^ZEB_GMouse$' >/dev/null || fail "no message about the damaged default macros"
# The reset has saved the profiles and waits in its message: what it has done so far stays.
sent_before=$(wc -l < "$reset/reports.log")
files_before=$(cat "$reset/config.ini" "$reset/Macro_EN.dat" | md5sum)
kill -TERM "$resetting"
for _ in $(seq 100); do kill -0 "$resetting" 2>/dev/null || break; sleep 0.1; done
kill -0 "$resetting" 2>/dev/null && fail "the driver did not end after SIGTERM during the message"
status=0
wait "$resetting" || status=$?
[ "$status" -eq 0 ] || fail "the driver ended with status $status after SIGTERM during the message"
after=$(tail -n +"$(( sent_before + 1 ))" "$reset/reports.log")
[ "$after" = "07 20 00 00 00 00 00 00" ] || fail "reports after the message was open: $(echo "$after" | head -n 3)"
[ "$(cat "$reset/config.ini" "$reset/Macro_EN.dat" | md5sum)" = "$files_before" ] ||
    fail "config.ini or the macro file rewritten after the close routine"
echo "PASS"
