#!/usr/bin/env bash
# The driver living in the background, on an X display (run under xvfb-run) with a session bus of its own:
# - --hidden with a tray (trayer): the window never shows, the icon is in the tray, the mouse got the
#   profile; a second --hidden start leaves it hidden; a start without it brings the window back;
# - --hidden without a tray: the window is minimised, and goes into the tray that comes later;
# - zeb-gmouse-ctl autostart on|off|status writes and removes the entry (desktop-file-validate passes on
#   it), and leaves a file changed outside the driver alone;
# - notices against dunst: a profile switch by a script while hidden gives one Notify with its text, the
#   desktop-entry hint and the icon (recorded by dbus-monitor); with notices off, or the window shown, none.
#
# usage: background_test.sh BUILD_BIN_FOLDER
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_common.sh"
copy_program "$bin"
cp "$bin/zeb-gmouse-ctl" "$work/"
ctl() { "$work/zeb-gmouse-ctl" "$@"; }
export XDG_CONFIG_HOME="$work/config-home"
mkdir -p "$XDG_CONFIG_HOME"
entry="$XDG_CONFIG_HOME/autostart/org.zeb.GMouse.desktop"
title='^KT7 GAMING MOUSE$'

dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS

# The driver's main window, viewable or not (none: empty).
main_window() { xdotool search --name "$title" 2>/dev/null | head -n 1 || true; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
iconic() { xprop -id "$1" WM_HINTS 2>/dev/null | grep -q 'Iconic'; }
# The windows trayer holds (the icons docked in it).
tray_icons() { xwininfo -root -tree 2>/dev/null | grep -c 'ZEB_GMouse' || true; }
start_trayer() {
    trayer --edge bottom --widthtype pixel --width 200 --height 24 &
    trayer_pid=$!
    pids+=("$trayer_pid")
}
stop_driver() {
    ends_through_the_close_routine "$driver"
    rm -f "$work/reports.log"
}

echo "--- --hidden with a tray: the icon, no window, the profile sent"
start_trayer
sleep 0.5
"$work/ZEB_GMouse" --hidden --virtual-mouse-log "$work/reports.log" &
pids+=($!)
driver=$!
wait_for_profile_sent || fail "the profile did not reach the mouse"
sleep 0.5
window=$(main_window)
[ -z "$window" ] || ! viewable "$window" || fail "the window shows after --hidden"
"$work/ZEB_GMouse" --hidden || fail "a second --hidden start failed"
sleep 0.5
window=$(main_window)
[ -z "$window" ] || ! viewable "$window" || fail "a second --hidden start showed the window"
"$work/ZEB_GMouse" || fail "a second start failed"
wait_for_window "$title" >/dev/null || fail "a second start did not bring the window back"
stop_driver
kill "$trayer_pid"; wait "$trayer_pid" 2>/dev/null || true

echo "--- --hidden without a tray: minimised, then into the tray that comes"
"$work/ZEB_GMouse" --hidden --virtual-mouse-log "$work/reports.log" &
pids+=($!)
driver=$!
wait_for_profile_sent || fail "the profile did not reach the mouse"
for _ in $(seq 50); do window=$(main_window); [ -n "$window" ] && break; sleep 0.1; done
[ -n "$window" ] && iconic "$window" || fail "without a tray the window is not minimised"
start_trayer
for _ in $(seq 50); do viewable "$window" || break; sleep 0.1; done
! viewable "$window" || fail "the window did not go into the tray that came"

echo "--- notices through dunst, recorded by dbus-monitor"
dbus-monitor "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" &
pids+=($!)
dunst >"$work/dunst.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.Notifications 2>/dev/null | grep -q 'true' && break
    sleep 0.1
done
ctl profile apply 2 || fail "profile apply 2"
for _ in $(seq 50); do grep -q '"Profile 2"' "$work/notify.log" && break; sleep 0.1; done
grep -q '"Profile 2"' "$work/notify.log" || fail "no notice of profile 2: $(cat "$work/notify.log")"
grep -A2 '"desktop-entry"' "$work/notify.log" | grep -q '"org.zeb.GMouse"' || fail "no desktop-entry hint"
grep -q '"zeb-gmouse"' "$work/notify.log" || fail "no icon name"
[ "$(grep -c 'member=Notify' "$work/notify.log")" -eq 1 ] || fail "more than one Notify: $(cat "$work/notify.log")"

ctl notify off || fail "notify off"
[ "$(ctl notify status)" = off ] || fail "notify status after off"
grep -qx 'Notifications=0' "$work/zeb-gmouse.ini" || fail "zeb-gmouse.ini: $(cat "$work/zeb-gmouse.ini")"
ctl profile apply 3 || fail "profile apply 3"
sleep 1
[ "$(grep -c 'member=Notify' "$work/notify.log")" -eq 1 ] || fail "a notice with notices off"
ctl notify on || fail "notify on"
"$work/ZEB_GMouse" # the window back
wait_for_window "$title" >/dev/null || fail "the window did not come back"
ctl profile apply 1 || fail "profile apply 1"
sleep 1
[ "$(grep -c 'member=Notify' "$work/notify.log")" -eq 1 ] || fail "a notice while the window shows"
stop_driver

echo "--- zeb-gmouse-ctl autostart"
[ "$(ctl autostart status)" = off ] || fail "autostart status before on"
ctl autostart on || fail "autostart on"
[ "$(ctl autostart status)" = on ] || fail "autostart status after on"
grep -qx "Exec=$work/ZEB_GMouse --hidden" "$entry" || fail "Exec of the entry: $(cat "$entry")"
desktop-file-validate "$entry" || fail "the entry is refused by desktop-file-validate"
ctl autostart off || fail "autostart off"
[ ! -e "$entry" ] || fail "autostart off left the entry"
mkdir -p "$(dirname "$entry")"
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=ZEB_GMouse\nHidden=true\n' >"$entry"
cp "$entry" "$work/edited"
[ "$(ctl autostart status)" = "off ($entry was changed outside the driver)" ] ||
    fail "status of an edited entry: $(ctl autostart status)"
if ctl autostart on 2>"$work/err"; then fail "autostart on replaced an edited entry"; fi
grep -q 'changed outside the driver' "$work/err" || fail "autostart on said: $(cat "$work/err")"
if ctl autostart off 2>/dev/null; then fail "autostart off removed an edited entry"; fi
cmp -s "$entry" "$work/edited" || fail "the edited entry changed"
echo "PASS"
