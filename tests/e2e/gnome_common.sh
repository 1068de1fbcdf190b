# Sourced after e2e_common.sh by the scripts that run the program under the real gnome-shell (headless,
# Wayland, a virtual monitor of 1280x1024) on a private session bus and a second private bus as its system
# bus, with GNOME's settings in a dconf database of the test's own (under $HOME).

start_bus() {
    dbus-daemon --session --nofork --print-address=3 3>"$work/$1" >/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/$1" ] && break; sleep 0.1; done
    [ -s "$work/$1" ] || fail "dbus-daemon gave no address"
}

# The session bus, and the system bus gnome-shell needs to start: one of the test's own serves, with none
# of the system's services on it.
start_buses() {
    start_bus session-bus
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus")
    start_bus system-bus
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system-bus")
    export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
}

# Starts gnome-shell (its pid in $shell, its log appended to $work/shell.log); its XWayland's DISPLAY and
# auth file are exported for the X clients.
launch_shell() {
    XDG_SESSION_TYPE=wayland gnome-shell --headless --wayland --virtual-monitor 1280x1024 \
        --wayland-display zeb-gnome >>"$work/shell.log" 2>&1 &
    pids+=($!)
    shell=$!
    local xwayland=
    for _ in $(seq 200); do
        xwayland=$(ps --ppid "$shell" -o args= | grep '^/usr/bin/Xwayland ' || true)
        [ -n "$xwayland" ] && break
        sleep 0.1
    done
    [ -n "$xwayland" ] || fail "gnome-shell did not start XWayland"
    DISPLAY=$(awk '{ print $2 }' <<<"$xwayland")
    # Mutter's XWayland admits only the clients that hold its cookie.
    XAUTHORITY=$(sed -n 's/.* -auth \([^ ]*\).*/\1/p' <<<"$xwayland")
    [ -n "$XAUTHORITY" ] || fail "no auth file on XWayland's command line: $xwayland"
    export DISPLAY XAUTHORITY WAYLAND_DISPLAY=zeb-gnome
    for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
}

# The state gnome-shell gives extension $1 (1: running; empty: it does not know it).
extension_state() {
    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Extensions.GetExtensionInfo "$1" \
        2>/dev/null | grep -o "'state': <[0-9.]*>" | tr -dc '0-9.' | cut -d. -f1
}

# GNOME Shell starts in the overview, which lies over every window; a user leaves it with a click or Esc.
leave_overview() {
    local active=
    for _ in $(seq 50); do
        gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Set \
            org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1 || true
        active=$(gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Get \
            org.gnome.Shell OverviewActive 2>/dev/null || true)
        [ "$active" = "(<false>,)" ] && return 0
        sleep 0.1
    done
    fail "the overview stayed open: ${active:-no answer from gnome-shell}"
}
