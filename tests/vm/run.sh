#!/usr/bin/env bash
# Runs the driver's real Linux backends on a real kernel: boots Debian's own kernel under qemu with a small
# initramfs (busybox, the hid, hid-generic, uhid, uinput and evdev modules, the test program vm_tests and
# its shared libraries) and runs vm_tests as its init's child, against a uhid mouse.
#
# Usage: tests/vm/run.sh BUILD_DIR    (with BUILD_DIR/tests/vm_tests built)
#
# Passes only when the guest's last summary line says "N passed, 0 failed", no line reports a failure,
# and qemu exits through the debug port with the test program's success. The kernel is taken from its
# Debian package (apt-get download, unpacked, never installed) and kept in BUILD_DIR/vm for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
program=$build/tests/vm_tests
[ -x "$program" ] || { echo "$program is not built"; exit 1; }
work=$build/vm
mkdir -p "$work"

source "$root/scripts/deps.sh"
ZEB_PACKAGES=(qemu-system-x86 busybox-static xz-utils)
zeb_install_deps

source "$root/tests/vm/kernel.sh"
zeb_vm_kernel "$work"

# The initramfs: busybox as init, the modules, the program and what it links, at their own paths.
rootfs=$work/rootfs
rm -rf "$rootfs" && mkdir -p "$rootfs/bin" "$rootfs/lib/modules"
cp /bin/busybox "$rootfs/bin/"
for module in hid hid-generic uhid uinput evdev; do
    cp "$kernel/modules/$module.ko" "$rootfs/lib/modules/"
done
cp "$root/tests/vm/init" "$rootfs/init"
strip --strip-debug -o "$rootfs/vm_tests" "$program"
for lib in $(ldd "$program" | awk '/=> \// {print $3} /^\t\/lib/ {print $1}'); do
    mkdir -p "$rootfs$(dirname "$lib")"
    cp -L "$lib" "$rootfs$lib"
done
(cd "$rootfs" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null | gzip -1 >"$work/initrd.gz")

log=$work/console.log
status=0
# no_timer_check: the kernel's check that the timer interrupt comes through the IO-APIC counts ticks in a
# fixed window, which an emulated CPU on a busy host misses ("IO-APIC + timer doesn't work!" and a panic).
timeout 180 qemu-system-x86_64 -accel tcg -kernel "$kernel/vmlinux" -initrd "$work/initrd.gz" \
    -nodefaults -serial stdio -display none -m 256 -no-reboot -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    -append "console=ttyS0 quiet panic=-1 no_timer_check" </dev/null | tr -d '\r' >"$log" || status=${PIPESTATUS[0]}
zeb_vm_verdict "$log" "$status"
# The figures the guest measured, then the verdict.
grep -E '^(press report|macro event times|device changes)' "$log" || true
echo "virtual machine: $summary"
