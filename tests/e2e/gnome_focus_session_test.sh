#!/usr/bin/env bash
# Profiles that follow native Wayland windows under the real gnome-shell 43 (headless, Wayland, on private
# buses and a dconf database of the test's own), through the driver's GNOME Shell extension, as a user of a
# build tree meets it:
#  1st login: the shell does not know the extension; the driver, with a rule on, puts a per-user copy into
#     ~/.local/share/gnome-shell/extensions and its uuid into enabled-extensions, after the user's entries;
#  2nd login (gnome-shell started again on the same home and dconf database): the shell runs the extension;
#     a native GTK window of app id org.zeb.NativeGame (rule: profile 3) takes the focus and the mouse gets
#     profile 3's full write, CurrentProfile 3; another native window brings the user's profile 1 back, the
#     very write of the start; the same again by keyboard (Alt+Escape through mutter's remote-desktop keyboard);
#     a report from any other connection, and from a client that took org.gnome.Shell, is refused and
#     switches nothing;
#  rules off (zeb-gmouse-ctl app off): enabled-extensions is the user's own again and the shell stops the
#     extension; rules on again: enabled at once through the shell's EnableExtension; the last rule removed:
#     the user's own list again. The user's entries stay in enabled-extensions throughout.
# Prints "bench:" lines: focus change (the keys sent) -> last report of the switch, median and p99.
#
# usage: gnome_focus_session_test.sh BUILD_BIN_FOLDER   (exit 77: GNOME Shell or the tools are not installed)
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
uuid=focus@org.zeb.GMouse
for tool in gnome-shell Xwayland xdotool gdbus gsettings; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -x /usr/libexec/dconf-service ] || { echo "SKIP: dconf-service missing"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null || { echo "SKIP: python3-gi or GTK 3 missing"; exit 77; }
[ -f "$bin/gnome-shell/43/$uuid/extension.js" ] || { echo "no extension in $bin/gnome-shell"; exit 1; }
# The first login is that of a build tree: a copy installed on the machine would be the shell's already.
[ ! -e "/usr/share/gnome-shell/extensions/$uuid" ] ||
    { echo "SKIP: /usr/share/gnome-shell/extensions/$uuid is installed"; exit 77; }
source "$here/e2e_common.sh"
source "$here/session_common.sh"
source "$here/gnome_common.sh"
on_failure() {
    [ ! -f "$work/shell.log" ] || grep -v '^$' "$work/shell.log" | grep -iv 'warning' | tail -n 15
    [ ! -s "$work/driver.err" ] || cat "$work/driver.err"
    [ ! -f "$work/reports.log" ] || { echo "last reports:"; tail -n 3 "$work/reports.log"; }
    echo "enabled-extensions: $(gsettings get org.gnome.shell enabled-extensions 2>&1)"
}
copy_program "$bin"
# The build tree's extensions beside the program, as in build/bin.
ln -s "$bin/gnome-shell" "$work/gnome-shell"
cp "$bin/zeb-gmouse-ctl" "$work/"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY XDG_DATA_HOME
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_DIRS=/usr/share
mkdir -p "$HOME"
start_buses

user_list="['user-one@example.org', 'user-two@example.org']"
gsettings set org.gnome.shell enabled-extensions "$user_list"
gsettings set org.gnome.desktop.notifications show-banners false
enabled() { gsettings get org.gnome.shell enabled-extensions; }
printf '[AppProfiles]\nVersion=1\nEnabled=1\nCount=1\nName1=org.zeb.NativeGame\nProfile1=3\n' >"$work/app-profiles.ini"
driver_env="XDG_CURRENT_DESKTOP=GNOME"

end_driver() {
    kill -TERM "$driver"
    for _ in $(seq 100); do kill -0 "$driver" 2>/dev/null || return 0; sleep 0.1; done
    fail "the driver did not end"
}
end_shell() {
    kill -TERM "$shell"
    for _ in $(seq 100); do kill -0 "$shell" 2>/dev/null || return 0; sleep 0.1; done
    fail "gnome-shell did not end"
}

echo "--- 1st login: the shell does not know the extension; the driver installs it for the next login"
launch_shell
leave_overview
start_driver
for _ in $(seq 50); do [ -f "$HOME/.local/share/gnome-shell/extensions/$uuid/extension.js" ] && break; sleep 0.1; done
cmp "$HOME/.local/share/gnome-shell/extensions/$uuid/extension.js" "$bin/gnome-shell/43/$uuid/extension.js" ||
    fail "no per-user copy of the 43 variant"
[ "$(enabled)" = "['user-one@example.org', 'user-two@example.org', '$uuid']" ] ||
    fail "enabled-extensions after the first start: $(enabled)"
[ -z "$(extension_state "$uuid")" ] || fail "the running shell knows the extension already: state $(extension_state "$uuid")"
end_driver
end_shell

echo "--- 2nd login: the shell runs the extension"
started=$SECONDS
launch_shell
for _ in $(seq 150); do [ "$(extension_state "$uuid")" = 1 ] && break; sleep 0.1; done
[ "$(extension_state "$uuid")" = 1 ] || fail "the extension does not run at the second login (state: $(extension_state "$uuid"))"
echo "the extension ran $(( SECONDS - started )) s after the shell's start"
leave_overview
: >"$work/reports.log"
start_driver
[ "$(enabled)" = "['user-one@example.org', 'user-two@example.org', '$uuid']" ] ||
    fail "enabled-extensions at the second login: $(enabled)"
start_write=$(awk '{ print } /^07 12 / { exit }' "$work/reports.log")
[ "$(bus_current_profile)" = 1 ] || fail "the driver's profile before the focus moved: $(bus_current_profile)"

coproc keyboard { /usr/bin/python3 "$here/../desktop/gnome_input.py" 1280 1024; }
pids+=($!)
read -r -t 10 answer <&"${keyboard[0]}" && [ "$answer" = ok ] || fail "no input device from mutter's remote-desktop service"
keys() {
    local answer
    echo "keys $*" >&"${keyboard[1]}"
    read -r -t 10 answer <&"${keyboard[0]}" && [ "$answer" = ok ] || fail "the keys $* were not sent"
}

echo "--- a native window with a rule takes the focus: profile 3; another: the user's profile 1 back"
lines=$(wc -l <"$work/reports.log")
"$here/../desktop/wayland_app.py" org.zeb.NativeGame 2>"$work/game.err" &
pids+=($!)
to_game=$(write_since 3 "$lines") ||
    fail "the native window of the rule did not bring profile 3 (profile $(bus_current_profile)); reports since: $(tail -n +"$(( lines + 1 ))" "$work/reports.log" | tr '\n' '|')"
[ "$(head -n 1 <<<"$to_game" | cut -c1-5)" = "07 10" ] || fail "the switch was not a whole write: $to_game"
[ "$to_game" != "$start_write" ] || fail "the switch wrote the start's profile again"
lines=$(wc -l <"$work/reports.log")
"$here/../desktop/wayland_app.py" org.zeb.NativeOther 2>"$work/other.err" &
pids+=($!)
back=$(write_since 1 "$lines") || fail "another native window did not bring the user's profile back (profile $(bus_current_profile))"
[ "$back" = "$start_write" ] || fail "the way back wrote another profile than the start's: $back"

echo "--- by keyboard: Alt+Escape moves the focus between the two native windows"
# Waits for a whole write of profile $1 after line $2 of the log and prints the milliseconds from $3 (ns since
# the epoch) to the log's last change: the last report of the switch, which nothing follows.
switch_time() {
    local last
    for _ in $(seq 300); do
        [ "$(bus_current_profile)" = "$1" ] && tail -n +"$(( $2 + 1 ))" "$work/reports.log" | grep -q '^07 12 ' && break
        sleep 0.01
    done
    [ "$(bus_current_profile)" = "$1" ] || return 1
    last=$(stat -c %.9Y "$work/reports.log" | tr -d .)
    echo $(( (last - $3) / 1000000 ))
}
times=()
for round in 1 2 3 4 5 6 7 8; do
    lines=$(wc -l <"$work/reports.log")
    [ "$(bus_current_profile)" = 1 ] && want=3 || want=1
    t0=$(date +%s%N)
    keys Alt_L Escape
    ms=$(switch_time "$want" "$lines" "$t0") || fail "Alt+Escape (round $round) did not bring profile $want (profile $(bus_current_profile))"
    times+=("$ms")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "bench: through the GNOME Shell extension, Alt+Escape sent -> last report of the switch (the 250 ms quiet" \
    "period and about 20 ms of key presses included): median $(sed -n "$(( (${#times[@]} + 1) / 2 ))p" <<<"$sorted") ms," \
    "p99 (the slowest of ${#times[@]}) $(tail -n 1 <<<"$sorted") ms; all: ${times[*]}"

echo "--- reports from anyone but gnome-shell are refused and switch nothing"
profile=$(bus_current_profile)
[ "$profile" = 1 ] && forged=org.zeb.NativeGame || forged=org.zeb.NativeOther
lines=$(wc -l <"$work/reports.log")
if out=$(gdbus call --session -d org.zeb.GMouse -o /org/zeb/GMouse/ShellFocus \
    -m org.zeb.GMouse.ShellFocus1.WindowFocused "$forged" "$forged" 1 false 2>&1); then
    fail "a report from the test's own connection was taken: $out"
fi
grep -q AccessDenied <<<"$out" || fail "the refusal was not AccessDenied: $out"
# A client that takes org.gnome.Shell from the shell (replace), and reports from that connection.
impostor=$(/usr/bin/python3 - "$forged" <<'PY' 2>&1 || true
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                      GLib.Variant("(su)", ("org.gnome.Shell", 2 | 4)), GLib.VariantType("(u)"),
                      Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
print("owner" if owned == 1 else f"not owner ({owned})")
try:
    bus.call_sync("org.zeb.GMouse", "/org/zeb/GMouse/ShellFocus", "org.zeb.GMouse.ShellFocus1", "WindowFocused",
                  GLib.Variant("(ssib)", (sys.argv[1], sys.argv[1], 1, False)), None, Gio.DBusCallFlags.NONE,
                  5000, None)
    print("taken")
except GLib.Error as error:
    print(error.message)
PY
)
echo "a client that took org.gnome.Shell: $(tr '\n' ' ' <<<"$impostor")"
grep -q '^owner' <<<"$impostor" || fail "the test's client could not take org.gnome.Shell: $impostor"
grep -q AccessDenied <<<"$impostor" || fail "the report of the client owning org.gnome.Shell was not refused: $impostor"
sleep 0.6 # beyond the quiet period: a switch would have been sent by now
[ "$(bus_current_profile)" = "$profile" ] || fail "a refused report switched the profile to $(bus_current_profile)"
[ "$(wc -l <"$work/reports.log")" = "$lines" ] || fail "a refused report sent: $(tail -n +"$(( lines + 1 ))" "$work/reports.log" | tr '\n' '|')"

echo "--- rules off: enabled-extensions is the user's own again"
"$work/zeb-gmouse-ctl" app off >/dev/null || fail "zeb-gmouse-ctl app off failed"
for _ in $(seq 50); do [ "$(enabled)" = "$user_list" ] && break; sleep 0.1; done
[ "$(enabled)" = "$user_list" ] || fail "enabled-extensions after the rules went off: $(enabled)"
for _ in $(seq 30); do [ "$(extension_state "$uuid")" = 2 ] && break; sleep 0.1; done
[ "$(extension_state "$uuid")" = 2 ] || fail "the shell still runs the extension with the rules off (state $(extension_state "$uuid"))"

echo "--- rules on again: the shell, which knows the extension now, enables it at once"
"$work/zeb-gmouse-ctl" app on >/dev/null || fail "zeb-gmouse-ctl app on failed"
for _ in $(seq 30); do [ "$(extension_state "$uuid")" = 1 ] && break; sleep 0.1; done
[ "$(extension_state "$uuid")" = 1 ] || fail "the extension was not enabled again (state $(extension_state "$uuid"))"
[ "$(enabled)" = "['user-one@example.org', 'user-two@example.org', '$uuid']" ] ||
    fail "enabled-extensions with the rules on again: $(enabled)"
"$work/zeb-gmouse-ctl" app remove org.zeb.NativeGame >/dev/null || fail "zeb-gmouse-ctl app remove failed"
for _ in $(seq 50); do [ "$(enabled)" = "$user_list" ] && break; sleep 0.1; done
[ "$(enabled)" = "$user_list" ] || fail "enabled-extensions after the last rule went: $(enabled)"
end_driver
echo "PASS"
