#!/usr/bin/env bash
# Installs a build into a temporary prefix and starts the installed program with the virtual mouse on a
# virtual X display, as a user whose configuration folder does not exist yet. Checks that the folder is
# made and seeded from the installed files, that the main window comes up, and that the settings write
# of start-up lands in the user's config.ini while the installed tree stays untouched. Ends the program
# with SIGTERM.
#   run_installed.sh <cmake> <build dir>
# Needs xvfb-run and xdotool. Under `xvfb-run` already (DISPLAY set), it uses that display.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$0" "$@"
fi
cmake=$1
build=$2
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
data=$prefix/share/ZEB_GMouse
# Start on profile 2, whose values differ from the applied-settings copy (Config6) of the sample file, so
# that the write of start-up visibly changes Config6.
sed -i 's/^CurConfig=1\r$/CurConfig=2\r/' "$data/config.ini"
grep -q $'^CurConfig=2\r$' "$data/config.ini"
(cd "$prefix" && find . -type f -exec md5sum {} + | sort) > "$work/prefix.before"

home=$work/home
mkdir -m 700 "$home" "$work/runtime"
env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$prefix/bin/ZEB_GMouse" --virtual-mouse > "$work/out.log" 2>&1 &
pid=$!

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

window=
for _ in $(seq 1 100); do
    window=$(xdotool search --name '^KT7 GAMING MOUSE$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled KT7 GAMING MOUSE; program output: $(cat "$work/out.log")"

user=$home/.config/ZEB_GMouse
[ -d "$user" ] || fail "user folder $user not made"
[ "$(stat -c %a "$user" 2>/dev/null)" = 700 ] || fail "user folder is not private"
for f in Macro_EN.dat Macro_CN.dat; do
    cmp -s "$user/$f" "$data/$f" || fail "$f not seeded from the installed copy"
done

# The section of profile n, without its header.
section() { sed -n "/^\[$1\]\r\$/,/^\[/p" "$2" | grep -v '^\[' ; }
applied_ok=
for _ in $(seq 1 50); do
    if [ -f "$user/config.ini" ] && [ "$(section Config6 "$user/config.ini")" = "$(section Config2 "$data/config.ini")" ]; then
        applied_ok=1
        break
    fi
    sleep 0.1
done
[ -n "$applied_ok" ] || fail "Config6 of the user's config.ini is not profile 2: $(section Config6 "$user/config.ini" 2>&1 | tr '\r\n' ' ')"

(cd "$prefix" && find . -type f -exec md5sum {} + | sort) > "$work/prefix.after"
cmp -s "$work/prefix.before" "$work/prefix.after" || fail "the installed tree changed: $(diff "$work/prefix.before" "$work/prefix.after" | head -5)"

if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM"
else
    fail "the program ended by itself; output: $(cat "$work/out.log")"
fi
wait "$pid" 2>/dev/null || true
pid=

[ "$failures" -eq 0 ] || exit 1
echo "installed program OK"
