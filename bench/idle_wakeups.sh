#!/usr/bin/env bash
# Wake-ups and CPU of the whole driver process while it waits, per state, on the virtual mouse:
#
#   xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bench/idle_wakeups.sh [BIN_DIR] [SECONDS]
#
# BIN_DIR is a build's bin folder (default build/bin); the program runs from a copy of it, so its
# config.ini stays as it was. Each state is held for SECONDS (default 20). A wake-up is a thread that
# blocked and was woken again: the sum over all threads of their voluntary context switches, per second.
# Preemptions (involuntary switches) are counted apart: they do not wake a sleeping core. CPU is the
# process's utime + stime over that time. The threads that woke are listed below each state. States:
#   unarmed, shown      the start prompt blinks (the factory profile has a host-executed button)
#   armed, shown        after a click on the virtual mouse's button 6 (the confirmation)
#   unarmed, minimised  a second start, minimised by the window's own minimise button before it is armed
#   unarmed, shown, rule
#   armed, shown, rule  a third start with profiles that follow the application on (a rule in
#                       app-profiles.ini), before and after the confirmation: the focus watcher waits for
#                       the X server's news, and nothing moves the focus (Xvfb has no window manager)
# Xvfb has no window manager, so the window is minimised the way the driver asks for it, not by xdotool.
set -euo pipefail
bin_dir="${1:-build/bin}"
seconds="${2:-20}"
[ -n "${DISPLAY:-}" ] || { echo "idle_wakeups: needs an X display (run it under xvfb-run)" >&2; exit 1; }
work="$(mktemp -d)"
pid=
trap '[ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Starts the driver from a fresh copy of the bin folder and sets main_window to its window; with "rule",
# app-profiles.ini beside config.ini holds one rule.
start_driver() {
    rm -rf "$work"/bin
    mkdir "$work"/bin
    cp -r "$bin_dir"/ZEB_GMouse "$bin_dir"/config.ini "$bin_dir"/Macro_*.dat "$bin_dir"/skins "$work"/bin/
    if [ "${1:-}" = rule ]; then
        printf '[AppProfiles]\nVersion=1\nEnabled=1\nCount=1\nName1=game.exe\nProfile1=3\n' >"$work"/bin/app-profiles.ini
    fi
    "$work"/bin/ZEB_GMouse --virtual-mouse >/dev/null 2>&1 &
    pid=$!
    main_window=
    for _ in $(seq 100); do
        main_window=$(xdotool search --pid "$pid" --name "KT7" 2>/dev/null | head -n1 || true)
        [ -n "$main_window" ] && return
        sleep 0.1
    done
    echo "idle_wakeups: the driver did not show its window" >&2
    exit 1
}
stop_driver() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

# "tid name voluntary involuntary" for each thread.
per_thread() {
    local t
    for t in /proc/"$pid"/task/*; do
        printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t"/comm)" \
            "$(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v + 0, n + 0}' \
                "$t"/status 2>/dev/null || echo 0 0)"
    done
}
cpu_ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }
measure() {
    sleep 3 # let the change settle
    local t0 t1 c0 c1
    t0=$(per_thread); c0=$(cpu_ticks)
    sleep "$seconds"
    t1=$(per_thread); c1=$(cpu_ticks)
    # A thread that ended in between counts up to its last reading; one that started counts from 0.
    awk -v label="$1" -v t="$seconds" -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" '
        NR == FNR { vol[$1] = $3; inv[$1] = $4; next }
        { v = $3 - vol[$1]; n = $4 - inv[$1]; sv += v; sn += n; threads++
          if (v > 0) lines[++k] = sprintf("    %-16s %5d  %7.2f wake-ups/s", $2, $1, v / t) }
        END {
            printf "%-20s %7.2f wake-ups/s  (%.2f preemptions/s)  CPU %.3f %%  (%d threads)\n",
                   label, sv / t, sn / t, 100 * c / hz / t, threads
            for (i = 1; i <= k; ++i) print lines[i]
        }' <(echo "$t0") <(echo "$t1")
}

echo "load: $(uptime)"
start_driver
measure "unarmed, shown"
# "Button 6" of the virtual mouse's window (second row, second column): the prompted button.
mouse_window=$(xdotool search --pid "$pid" --name "Virtual mouse" | head -n1)
xdotool mousemove --window "$mouse_window" 214 69 click 1
measure "armed, shown"
stop_driver

start_driver
# The window's minimise button (cell 12 of the main page's layout, 722,10 24x24).
xdotool mousemove --window "$main_window" 734 22 click 1
measure "unarmed, minimised"
stop_driver

start_driver rule
measure "unarmed, shown, rule"
mouse_window=$(xdotool search --pid "$pid" --name "Virtual mouse" | head -n1)
xdotool mousemove --window "$mouse_window" 214 69 click 1
measure "armed, shown, rule"
stop_driver
