#!/usr/bin/env bash
# The program in a Plasma Wayland session's compositor: the real KWin (kwin_wayland --virtual --xwayland)
# with Plasma's own StatusNotifierWatcher (kded5's module), on a private session bus. Checks: the window is
# an X client of KWin's XWayland whose cut corners show what lies under them, also after a window above a
# corner went away; a function pop-up opens at the bottom-left corner of the cell clicked; × registers the
# tray item with Plasma's watcher and its activation brings the window back; SIGTERM to the driver gives
# 07 20; the item exports its menu (Show Window, Exit Driver); an X client with a rule of app-profiles.ini
# gets the focus and the mouse its profile, another X client and the user's own profile comes back; native
# Wayland windows: the mouse follows a rule for an app id through the driver's KWin script, which the
# driver's end unloads; SIGTERM to KWin (a logout) ends the driver too, and the mouse still hears 07 20.
#
# usage: kwin_session_test.sh BUILD_BIN_FOLDER      (exit 77: KWin, kded5 or the tools are not installed)
set -euo pipefail
bin=$(cd "$1" && pwd) # absolute: the work folder links the skins from there
here=$(cd "$(dirname "$0")" && pwd)
protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
for tool in kwin_wayland kded5 Xwayland xdotool xwininfo xmessage gdbus wayland-scanner cc; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -f "$protocol" ] && /usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "SKIP: plasma-wayland-protocols or python3-gi missing"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
    { echo "SKIP: gir1.2-gtk-3.0 missing"; exit 77; }
source "$here/e2e_common.sh"
source "$here/session_common.sh"
on_failure() {
    [ ! -f "$work/kwin.log" ] || grep -v '^ \|^OpenGL\|^$' "$work/kwin.log" | tail -n 15
    [ ! -s "$work/driver.err" ] || cat "$work/driver.err"
    [ ! -f "$work/reports.log" ] || { echo "last reports:"; tail -n 3 "$work/reports.log"; }
    kill -0 "${kwin:-0}" 2>/dev/null && echo "KWin still runs" || echo "KWin has ended"
    grep -E '^(DISPLAY|XAUTHORITY|WAYLAND_DISPLAY)=' "$work/kwin-env" 2>/dev/null || true
}
copy_program "$bin"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

# The fake-input client that clicks for the test: KWin's virtual backend has no pointer of its own.
wayland-scanner client-header "$protocol" "$work/fake-input-client-protocol.h"
wayland-scanner private-code "$protocol" "$work/fake-input-protocol.c"
cc -O1 -I"$work" -o "$work/kwin_click" "$here/../desktop/kwin_click.c" "$work/fake-input-protocol.c" -lwayland-client
click() { "$work/kwin_click" "$1" "$2"; sleep 0.3; }
pixels() { "$here/../desktop/kwin_pixels.py" "$@"; }

echo "--- a private session bus"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# Starts KWin with XWayland; its DISPLAY in $x_display. /usr/bin/kwin_wayland carries the file capability
# cap_sys_resource, which a container's bounding set may lack (exec then fails): a plain copy runs. The
# permission checks are off so that the test may take screenshots and click.
start_kwin() {
    cp /usr/bin/kwin_wayland "$work/kwin_wayland"
    rm -f "$work/kwin-env"
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$work/kwin_wayland" --virtual --xwayland --socket zeb-kwin --width 1280 --height 1024 \
        "sh -c 'env > $work/kwin-env.tmp && mv $work/kwin-env.tmp $work/kwin-env && echo \$\$ > $work/kwin-child && exec sleep 3600'" \
        >"$work/kwin.log" 2>&1 &
    pids+=($!)
    kwin=$!
    for _ in $(seq 200); do [ -s "$work/kwin-env" ] && break; sleep 0.1; done
    # KWin ends its session when the program it started ends: that one sleeps until the end of the test.
    for _ in $(seq 20); do [ -s "$work/kwin-child" ] && break; sleep 0.1; done
    [ ! -s "$work/kwin-child" ] || pids+=("$(cat "$work/kwin-child")")
    x_display=$(sed -n 's/^DISPLAY=//p' "$work/kwin-env" 2>/dev/null || true)
    [ -n "$x_display" ] || fail "KWin did not start XWayland"
    export DISPLAY=$x_display WAYLAND_DISPLAY=zeb-kwin
    # X clients need the cookie of KWin's XWayland, where it made one.
    XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$work/kwin-env")
    [ -n "$XAUTHORITY" ] && export XAUTHORITY || unset XAUTHORITY
    # What the bus starts on demand (kded5 asks for a few services) belongs to this session too.
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.UpdateActivationEnvironment \
        "{'DISPLAY': '$DISPLAY', 'WAYLAND_DISPLAY': '$WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'HOME': '$HOME'}" >/dev/null
}

# Plasma's StatusNotifierWatcher: kded5's module, loaded as plasmashell's session does.
start_watcher() {
    kded5 >"$work/kded.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
            org.kde.kded5 | grep -q true && break
        sleep 0.1
    done
    gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule statusnotifierwatcher |
        grep -q true || fail "kded5 did not load its statusnotifierwatcher module"
    watcher_property ProtocolVersion >/dev/null || fail "no StatusNotifierWatcher after kded5 loaded its module"
}
# Native Wayland windows, which only KWin's own script can see. A rule for an app id is written before the
# driver starts; that window's start (KWin activates a new window) gives the mouse the rule's profile 3,
# whose full write ends with its fire time 0c; another native window takes it back to the user's profile
# 1 (06), and KWin activating the first window again, as Alt+Tab does, gives 3 again. The driver's end
# unloads its script from KWin and leaves no file of it in the runtime folder.
kwin_script_loaded() {
    gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.isScriptLoaded "$1" | grep -q true
}
# Waits for a full write that ends with fire time $1 after line $2 of the report log.
wait_for_switch() {
    for _ in $(seq 50); do
        tail -n +"$(( $2 + 1 ))" "$work/reports.log" | grep -q "^07 12 $1 " && return 0
        sleep 0.1
    done
    return 1
}
# KWin activates the window whose resource class is $1, through a script of the test's own.
kwin_activate() {
    local id
    cat >"$work/activate.js" <<JS
var ws = workspace;
var windows = ws.windowList ? ws.windowList() : ws.clientList();
for (var i = 0; i < windows.length; ++i)
    if (String(windows[i].resourceClass) === "$1") {
        if (ws.windowList)
            ws.activeWindow = windows[i];
        else
            ws.activeClient = windows[i];
    }
JS
    id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript "$work/activate.js" \
        zeb-test-activate | tr -dc '0-9-')
    [ "${id:--1}" -ge 0 ] || fail "KWin did not load the test's activation script"
    gdbus call --session -d org.kde.KWin -o "/Scripting/Script$id" -m org.kde.kwin.Script.run >/dev/null 2>&1 ||
        gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null
    gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript zeb-test-activate \
        >/dev/null
}
follows_native_wayland_windows() {
    local before game other
    # The rules of the other checks come back afterwards.
    [ ! -f "$work/app-profiles.ini" ] || mv "$work/app-profiles.ini" "$work/app-profiles.ini.kept"
    printf '[AppProfiles]\r\nVersion=1\r\nEnabled=1\r\nCount=1\r\nName1=org.zeb.NativeGame\r\nProfile1=3\r\n' \
        >"$work/app-profiles.ini"
    : >"$work/reports.log"
    start_driver
    for _ in $(seq 20); do kwin_script_loaded zeb-gmouse-focus && break; sleep 0.1; done
    kwin_script_loaded zeb-gmouse-focus || fail "the driver's script is not loaded in KWin"
    before=$(wc -l <"$work/reports.log")
    "$here/../desktop/wayland_app.py" org.zeb.NativeGame 2>"$work/game.err" &
    pids+=($!)
    game=$!
    wait_for_switch 0c "$before" ||
        fail "the native window of the rule's app id did not bring profile 3 (last: $(tail -n 1 "$work/reports.log"))"
    before=$(wc -l <"$work/reports.log")
    "$here/../desktop/wayland_app.py" org.zeb.NativeOther 2>"$work/other.err" &
    pids+=($!)
    other=$!
    wait_for_switch 06 "$before" || fail "another native window did not bring the user's profile 1 back"
    before=$(wc -l <"$work/reports.log")
    kwin_activate org.zeb.NativeGame
    wait_for_switch 0c "$before" || fail "KWin activating the rule's window again did not bring profile 3"
    ends_through_the_close_routine "$driver"
    for _ in $(seq 20); do kwin_script_loaded zeb-gmouse-focus || break; sleep 0.1; done
    if kwin_script_loaded zeb-gmouse-focus; then fail "the driver's script stayed loaded in KWin after its end"; fi
    if compgen -G "$XDG_RUNTIME_DIR/zeb-gmouse-kwin-*" >/dev/null; then
        fail "the script's file outlived the driver"
    fi
    kill "$game" "$other"
    wait "$game" "$other" 2>/dev/null || true
    rm "$work/app-profiles.ini"
    [ ! -f "$work/app-profiles.ini.kept" ] || mv "$work/app-profiles.ini.kept" "$work/app-profiles.ini"
}

driver_env="XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true"
write_x_client_rule
start_kwin
start_watcher
start_driver
head -n 1 "$work/reports.log" | grep -qx '07 10 01 01 00 00 00 00' || fail "first report: $(head -n 1 "$work/reports.log")"

echo "--- the window is shaped: a cut corner shows what lies under the window"
xwininfo -shape -id "$main_window" | grep -q 'Window shape extents' || fail "the window has no bounding shape"
# The skin cuts the window's bottom-right corner; (ww+8, wh+8) lies outside the window, on the desktop.
corner="$(( wx + ww - 2 )),$(( wy + wh - 2 ))"
outside="$(( wx + ww + 8 )),$(( wy + wh + 8 ))"
inside="$(( wx + ww / 2 )),$(( wy + wh / 2 ))"
mapfile -t seen < <(pixels --save "$work/shaped.ppm" "$corner" "$outside" "$inside")
c=${seen[0]:-} o=${seen[1]:-} i=${seen[2]:-}
[ -n "$i" ] || fail "no screenshot of KWin's screen"
[ "$c" = "$o" ] || fail "the cut corner shows $c, the desktop beside it $o (see shaped.ppm)"
[ "$i" != "$o" ] || fail "the window's middle shows the desktop ($i)"

echo "--- a window above the cut corner goes away: the corner shows the desktop again"
xmessage -geometry 240x200+$(( wx + ww - 120 ))+$(( wy + wh - 100 )) -bg red -fg red ' ' 2>/dev/null &
pids+=($!)
cover=$!
for _ in $(seq 50); do [ "$(pixels "$corner")" = ff0000 ] && break; sleep 0.1; done
[ "$(pixels "$corner")" = ff0000 ] || fail "the red window did not cover the corner"
kill "$cover"
for _ in $(seq 30); do [ "$(pixels "$corner")" = "$o" ] && break; sleep 0.1; done
c=$(pixels --save "$work/uncovered.ppm" "$corner")
[ "$c" = "$o" ] || fail "the cut corner kept $c after the window above it went away (desktop: $o)"

echo "--- a function pop-up opens at the bottom-left corner of the cell clicked"
opens_popup_where_asked

echo "--- × puts the icon into Plasma's watcher; its activation brings the window back"
hides_into_tray_and_back

echo "--- SIGTERM to the driver: 07 20"
ends_through_the_close_routine "$driver"

echo "--- native Wayland windows: the mouse follows a rule for an app id through KWin's script"
follows_native_wayland_windows

: >"$work/reports.log"
start_driver
click_cell 13
registered_item || fail "× registered no item with Plasma's watcher (second start)"
echo "--- the tray item exports its menu (Show Window, Exit Driver)"
exports_tray_menu

echo "--- an X client with a rule gets the focus: its profile; another one: the user's own back"
follows_x_client_focus

compositor_end_gives_goodbye "$kwin" KWin
echo "PASS"
