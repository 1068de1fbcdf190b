#!/bin/bash
# Runs inside the Wayland test machine (tests/vm/wayland.sh), as root, on the host's tree mounted read-only
# with fresh /run and /tmp: udev for libinput's device properties, seatd, cage (a wlroots compositor) with the
# headless output and libinput's devices, the key recorder as its one client, then the WaylandDeliveryTest
# suite of vm_tests against them. The compositor refuses to run as root: it and its client run as nobody
# with the input group, which may use the seat.
#
# Usage: wayland_guest.sh BUILD_DIR
set -u
build=$1
now() { date +%s.%N; }
started=$(now)
export XDG_RUNTIME_DIR=/run/user/65534
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
chown nobody:nogroup "$XDG_RUNTIME_DIR"

# libinput takes only devices that udev has marked as input devices (ID_INPUT and the kind).
/lib/systemd/systemd-udevd --daemon --resolve-names=never 2>/tmp/udevd.log
udevadm trigger --action=add
udevadm settle --timeout=60

# seatd opens the input devices for the compositor (libseat 0.7's no-op backend never tells wlroots that its
# session is active); no VT is bound, the console being a serial line.
SEATD_VTBOUND=0 seatd -g input -l error 2>/tmp/seatd.log &
seatd=$!
for _ in $(seq 100); do [ -S /run/seatd.sock ] && break; sleep 0.1; done

# The headless backend draws into memory; the libinput backend reads every input device through the seat,
# starting with none if need be (the uinput device comes later). The recorder's file is written by the
# client and read by the test, which expects the US layout here.
keys=/tmp/keys
install -o nobody -g nogroup -m 0644 /dev/null "$keys"
WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 LIBSEAT_BACKEND=seatd \
    XKB_DEFAULT_LAYOUT=us \
    setpriv --reuid=nobody --regid=nogroup --groups=input \
    cage -- "$build/tests/wayland_key_recorder" "$keys" >/tmp/cage.log 2>&1 &
cage=$!
ZEB_WAYLAND_KEYS=$keys "$build/tests/vm_tests" --gtest_color=no '--gtest_filter=WaylandDeliveryTest.*'
status=$?
if [ "$status" -ne 0 ]; then
    echo "--- seatd's log"
    cat /tmp/seatd.log
    echo "--- cage's log"
    tail -n 40 /tmp/cage.log
    echo "--- the client's record"
    cat "$keys"
fi
kill "$cage" 2>/dev/null
wait "$cage" 2>/dev/null

# The same under a German and a French compositor, with XWayland (started by cage at the first X client):
# the uinput backend reads the layout from XWayland's keymap, as the driver does on Wayland.
mkdir -p -m 1777 /tmp/.X11-unix
for layout in de fr; do
    [ "$status" -ne 0 ] && break
    layout_started=$(now)
    rm -f /tmp/.X11-unix/X* /tmp/.X*-lock
    install -o nobody -g nogroup -m 0644 /dev/null "$keys"
    WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 LIBSEAT_BACKEND=seatd \
        XKB_DEFAULT_LAYOUT=$layout \
        setpriv --reuid=nobody --regid=nogroup --groups=input \
        cage -- "$build/tests/wayland_key_recorder" "$keys" >/tmp/cage.log 2>&1 &
    cage=$!
    for _ in $(seq 100); do [ -S /tmp/.X11-unix/X0 ] && break; sleep 0.1; done
    # XWayland lets in only the compositor's user (nobody here); the test runs as root, as it needs uhid.
    DISPLAY=:0 setpriv --reuid=nobody --regid=nogroup --clear-groups xhost +si:localuser:root >/dev/null
    ZEB_WAYLAND_KEYS=$keys ZEB_WAYLAND_LAYOUT=$layout DISPLAY=:0 "$build/tests/vm_tests" --gtest_color=no \
        '--gtest_filter=WaylandLayoutTest.*'
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "--- cage's log ($layout)"
        tail -n 40 /tmp/cage.log
        echo "--- the client's record ($layout)"
        cat "$keys"
    fi
    kill "$cage" 2>/dev/null
    wait "$cage" 2>/dev/null
    awk -v from="$layout_started" -v to="$(now)" -v l="$layout" 'BEGIN { printf "guest: %s layout in %.1f s\n", l, to - from }'
done
kill "$seatd" 2>/dev/null
udevadm control --exit
echo "guest: $(dmesg | grep -o 'Hypervisor detected: .*' || echo 'no hypervisor detected (TCG)')"
awk -v from="$started" -v to="$(now)" 'BEGIN { printf "guest: udev, compositor and test in %.1f s\n", to - from }'
exit "$status"
