#!/usr/bin/env bash
# Keys of a macro from the driver's uinput backend into a native Wayland client, through a real compositor:
# boots Debian's kernel under qemu (KVM where it runs the guest, TCG otherwise) with a small initramfs that
# mounts this machine's own root tree read-only over virtio's 9p, under an overlay in the guest's memory, and
# runs tests/vm/wayland_guest.sh in it: udev, seatd, cage on wlroots' headless and libinput backends,
# tests/wayland_key_recorder as its client, and the WaylandDeliveryTest suite of vm_tests, which presses the
# uhid mouse's buttons.
#
# Usage: tests/vm/wayland.sh BUILD_DIR    (a configured build folder; the script installs what the test
#                                         needs and builds vm_tests and wayland_key_recorder in it)
#
# Passes only when the guest's last summary line says "N passed, 0 failed", no line reports a failure,
# and qemu exits through the debug port with the guest script's success. The guest reads the build folder
# and this tree at their own paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
# The guest mounts fresh file systems on these.
case "$build/" in /run/* | /dev/* | /proc/* | /sys/*)
    echo "$build: the guest cannot see a build folder under /run, /dev, /proc or /sys"
    exit 1
    ;;
esac
work=$build/vm
mkdir -p "$work"
now() { date +%s.%N; }
seconds() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.1f", to - from }'; }

started=$(now)
source "$root/scripts/deps.sh"
ZEB_PACKAGES=(qemu-system-x86 busybox-static xz-utils cage seatd udev libwayland-dev libxkbcommon-dev wayland-protocols
    xwayland x11-xserver-utils)
zeb_install_deps
installed=$(now)
# A folder configured before the Wayland packages came has no recorder target yet: configure it again.
cmake "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vm_tests wayland_key_recorder
built=$(now)
source "$root/tests/vm/kernel.sh"
zeb_vm_kernel "$work"

# The initramfs: busybox as init and the modules; everything else comes from the host's tree.
rootfs=$work/wayland-rootfs
rm -rf "$rootfs" && mkdir -p "$rootfs/bin" "$rootfs/lib/modules"
cp /bin/busybox "$rootfs/bin/"
cp "$kernel"/modules/*.ko "$rootfs/lib/modules/"
cp "$root/tests/vm/wayland_init" "$rootfs/init"
(cd "$rootfs" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null | gzip -1 >"$work/wayland-initrd.gz")
prepared=$(now)

log=$work/wayland-console.log
qemu_log=$work/wayland-qemu.log
# boot ACCELERATOR: runs the machine, its console into $log and qemu's own messages into $qemu_log, and sets
# `status` to qemu's exit status. A /dev/kvm that opens is not always one that runs a guest (a nested or
# emulated one may stop at an instruction it cannot handle, or hang): under KVM, boot stops the machine and
# sets `kvm_failed` to the reason when KVM reports an internal error, the guest's init has not spoken within
# 10 s, or the guest has not finished within 240 s (it takes seconds where KVM works).
boot() {
    local accel=$1 waited=0 machine
    kvm_failed=
    # no_timer_check: see run.sh (an emulated CPU on a busy host misses the timer check's window).
    timeout 420 qemu-system-x86_64 -accel "$accel" -cpu max -smp 2 -m 1024 -kernel "$kernel/vmlinux" \
        -initrd "$work/wayland-initrd.gz" -nodefaults -serial stdio -display none -no-reboot \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
        -fsdev local,id=host,path=/,security_model=none,readonly=on,multidevs=remap \
        -device virtio-9p-pci,fsdev=host,mount_tag=host \
        -append "console=ttyS0 quiet panic=-1 no_timer_check zeb_guest=$root/tests/vm/wayland_guest.sh zeb_build=$build" \
        </dev/null >"$log.raw" 2>"$qemu_log" &
    machine=$!
    while [ "$accel" = kvm ] && kill -0 "$machine" 2>/dev/null; do
        if grep -q 'KVM internal error' "$qemu_log"; then
            kvm_failed="KVM reported an internal error"
        elif [ "$waited" -ge 100 ] && ! grep -q '^zeb: init started' "$log.raw"; then
            kvm_failed="the guest's init was not heard from in 10 s"
        elif [ "$waited" -ge 2400 ]; then
            kvm_failed="the guest had not finished in 240 s"
        fi
        if [ -n "$kvm_failed" ]; then
            kill "$machine" 2>/dev/null || true
            wait "$machine" 2>/dev/null || true
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    status=0
    wait "$machine" || status=$?
    tr -d '\r' <"$log.raw" >"$log"
}
accel=tcg
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
    boot kvm
    if [ -n "$kvm_failed" ]; then
        echo "KVM did not run the guest ($kvm_failed; after $(seconds "$prepared" "$(now)") s): TCG"
    else
        accel=kvm
    fi
fi
[ "$accel" = tcg ] && boot tcg
booted=$(now)
zeb_vm_verdict "$log" "$status" "$qemu_log"
grep -E '^(wayland client recorded|guest:)' "$log" || true
echo "times: packages $(seconds "$started" "$installed") s, build $(seconds "$installed" "$built") s," \
    "kernel and initramfs $(seconds "$built" "$prepared") s, virtual machine ($accel) $(seconds "$prepared" "$booted") s"
echo "wayland virtual machine: $summary"
