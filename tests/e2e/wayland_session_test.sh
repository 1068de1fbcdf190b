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
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/weston.log" ] && tail -n 20 "$work/weston.log" >&2
    exit 1
}

cp "$bin/ZEB_GMouse" "$bin/config.ini" "$bin"/Macro_*.dat "$work/"
ln -s "$bin/skins" "$work/skins"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

echo "--- weston, headless, with XWayland"
weston --backend=headless-backend.so --socket=zeb-wayland --xwayland --no-config --idle-time=0 \
    --log="$work/weston.log" >/dev/null 2>&1 &
pids+=($!)
x_display=
for _ in $(seq 100); do
    # The log may not exist yet: that is "not yet", not a failure of the script.
    x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -n 1 || true)
    [ -n "$x_display" ] && [ -S "$XDG_RUNTIME_DIR/zeb-wayland" ] && break
    sleep 0.1
done
[ -n "$x_display" ] || fail "weston did not start XWayland"

# Waits until a window of XWayland whose title matches $1 exists; its ids on stdout.
wait_for_window() {
    for _ in $(seq 150); do
        if ids=$(DISPLAY=$x_display xdotool search --onlyvisible --name "$1" 2>/dev/null) && [ -n "$ids" ]; then
            echo "$ids"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

echo "--- the driver in the Wayland session"
env XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=zeb-wayland DISPLAY="$x_display" \
    "$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" 2>"$work/driver.err" &
pids+=($!)
driver=$!
wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "the window is not an X client of XWayland"
for _ in $(seq 50); do grep -q '^07 12 ' "$work/reports.log" 2>/dev/null && break; sleep 0.1; done
head -n 1 "$work/reports.log" | grep -qx '07 10 01 01 00 00 00 00' || fail "first report: $(head -n 1 "$work/reports.log")"

if [ -w /dev/uinput ]; then
    echo "--- /dev/uinput opens here: no message"
    sleep 1
    DISPLAY=$x_display xdotool search --name '^ZEB_GMouse$' >/dev/null 2>&1 && fail "a message although uinput opens"
else
    echo "--- /dev/uinput cannot be opened: the user is told once"
    wait_for_window '^ZEB_GMouse$' >/dev/null || fail "no message about keys reaching only X applications"
    [ "$(DISPLAY=$x_display xdotool search --onlyvisible --name '^ZEB_GMouse$' | wc -l)" -eq 1 ] || fail "more than one message"
fi

echo "--- SIGTERM ends the driver through the close routine"
kill -TERM "$driver"
status=0
for _ in $(seq 100); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
kill -0 "$driver" 2>/dev/null && fail "the driver did not end after SIGTERM"
wait "$driver" || status=$?
[ "$status" -eq 0 ] || fail "the driver ended with status $status after SIGTERM: $(cat "$work/driver.err")"
tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after SIGTERM: $(tail -n 1 "$work/reports.log")"
echo "PASS"
