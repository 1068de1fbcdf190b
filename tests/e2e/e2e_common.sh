# Sourced by the end-to-end scripts (bash, set -euo pipefail): a work folder that goes away at the end
# with every process listed in `pids`, fail(), a private runtime folder (the single-instance lock and
# socket of one test, the driver's mark), a private state folder, and the waits they share. A script may define on_failure to add to a failure's
# report.

work=$(mktemp -d)
pids=()
e2e_cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_failure >/dev/null; then on_failure >&2 || true; fi
    exit 1
}

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The user's state folder (the desktop's own pointer speed while a driver has it changed), out of the home.
export XDG_STATE_HOME="$work/state"

# Copies the program and the user macro files from the bin folder $1 into the work folder and links
# the skin there; config.ini too unless $2 names another one to use.
copy_program() {
    cp "$1/ZEB_GMouse" "$1"/Macro_*.dat "$work/"
    cp "${2:-$1/config.ini}" "$work/config.ini"
    ln -s "$1/skins" "$work/skins"
}

# Waits until a window whose title matches $1 exists on the display; its ids on stdout.
wait_for_window() {
    local ids
    for _ in $(seq 150); do
        if ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) && [ -n "$ids" ]; then
            echo "$ids"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until the driver has sent the whole profile to the virtual mouse (its last report, the fire
# time, is in $work/reports.log).
wait_for_profile_sent() {
    for _ in $(seq 50); do grep -q '^07 12 ' "$work/reports.log" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}

# Sends SIGTERM (a logout) to the driver $1: it ends within ten seconds through the close routine, with
# status 0, and the last report the mouse heard is the host exit.
ends_through_the_close_routine() {
    local status=0
    kill -TERM "$1"
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && fail "the driver did not end after SIGTERM"
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "the driver ended with status $status after SIGTERM"
    tail -n 1 "$work/reports.log" | grep -q '^07 20 ' || fail "last report after SIGTERM: $(tail -n 1 "$work/reports.log")"
}

# Starts weston headless with XWayland on the Wayland socket zeb-wayland, logging to $work/weston.log; sets
# `compositor` to its pid and `x_display` to XWayland's display. Fails when XWayland does not come up.
start_weston() {
    weston --backend=headless-backend.so --socket=zeb-wayland --xwayland --no-config --idle-time=0 \
        --log="$work/weston.log" >/dev/null 2>&1 &
    compositor=$!
    pids+=("$compositor")
    x_display=
    for _ in $(seq 100); do
        # The log may not exist yet: that is "not yet", not a failure of the script.
        x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -n 1 || true)
        [ -n "$x_display" ] && [ -S "$XDG_RUNTIME_DIR/zeb-wayland" ] && break
        sleep 0.1
    done
    [ -n "$x_display" ] || fail "weston did not start XWayland"
}
