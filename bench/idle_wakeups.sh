#!/usr/bin/env bash
# Wake-ups and CPU of the whole driver process while it waits, per state, on the virtual mouse:
#
#   xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bench/idle_wakeups.sh [BIN_DIR] [SECONDS]
#
# BIN_DIR is a build's bin folder (default build/bin); the program runs from a copy of it, so its
# config.ini stays as it was. Each state is held for SECONDS (default 20) and measured as the sum over all
# threads of their context switches (voluntary and involuntary: every wake-up of a thread is one), per
# second, and the process's CPU time (utime + stime) over that time. States:
#   unarmed, shown      the start prompt blinks (the factory profile has a host-executed button)
#   unarmed, minimised  the same, window minimised
#   armed, shown        after a click on the virtual mouse's button 6 (the confirmation)
set -euo pipefail
bin_dir="${1:-build/bin}"
seconds="${2:-20}"
[ -n "${DISPLAY:-}" ] || { echo "idle_wakeups: needs an X display (run it under xvfb-run)" >&2; exit 1; }
work="$(mktemp -d)"
cp -r "$bin_dir"/ZEB_GMouse "$bin_dir"/config.ini "$bin_dir"/Macro_*.dat "$bin_dir"/skins "$work"/
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$work"/ZEB_GMouse --virtual-mouse >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT

switches() {
    local total=0 n
    for f in /proc/"$pid"/task/*/status; do
        n=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$f" 2>/dev/null || echo 0)
        total=$((total + n))
    done
    echo "$total"
}
cpu_ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }
measure() {
    sleep 3 # let the change settle
    local s0 c0 s1 c1
    s0=$(switches); c0=$(cpu_ticks)
    sleep "$seconds"
    s1=$(switches); c1=$(cpu_ticks)
    awk -v label="$1" -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v t="$seconds" -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%-20s %7.2f wake-ups/s  CPU %.3f %%  (%d threads)\n", label, s / t, 100 * c / hz / t, '"$(ls /proc/$pid/task | wc -l)"'}'
}

main_window=
for _ in $(seq 100); do
    main_window=$(xdotool search --name "KT7" 2>/dev/null | head -n1 || true)
    [ -n "$main_window" ] && break
    sleep 0.1
done
[ -n "$main_window" ] || { echo "idle_wakeups: the driver did not show its window" >&2; exit 1; }
echo "load: $(uptime)"
measure "unarmed, shown"
xdotool windowminimize "$main_window"
measure "unarmed, minimised"
xdotool windowmap "$main_window"
# "Button 6" of the virtual mouse's window (second row, second column): the prompted button.
mouse_window=$(xdotool search --name "Virtual mouse" | head -n1)
xdotool mousemove --window "$mouse_window" 214 69 click 1
measure "armed, shown"
