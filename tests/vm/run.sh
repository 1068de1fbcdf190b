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

# The kernel of the current linux-image-amd64, its uncompressed image and the five modules.
package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
if [ -z "$package" ]; then
    sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
fi
kernel=$work/$package
if [ ! -f "$kernel/vmlinux" ]; then
    rm -rf "$kernel" && mkdir -p "$kernel/unpacked"
    (cd "$kernel" && apt-get download -q "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    deb=$(ls "$kernel"/"$package"_*.deb)
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$kernel/unpacked" --wildcards './boot/vmlinuz-*' \
        '*/drivers/hid/hid.ko' '*/drivers/hid/hid-generic.ko' '*/drivers/hid/uhid.ko' \
        '*/drivers/input/misc/uinput.ko' '*/drivers/input/evdev.ko'
    # The bzImage holds the kernel as an xz stream; qemu boots the plain ELF through its PVH note.
    vmlinuz=$(ls "$kernel"/unpacked/boot/vmlinuz-*)
    offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1 || true)
    tail -c +$((offset + 1)) "$vmlinuz" | xz -dc 2>/dev/null >"$kernel/vmlinux.part" || true
    head -c 4 "$kernel/vmlinux.part" | grep -q 'ELF' || { echo "no kernel image found in $vmlinuz"; exit 1; }
    mkdir -p "$kernel/modules"
    find "$kernel/unpacked" -name '*.ko' -exec cp {} "$kernel/modules/" \;
    rm -rf "$kernel/unpacked" "$deb"
    mv "$kernel/vmlinux.part" "$kernel/vmlinux"
fi

# The initramfs: busybox as init, the modules, the program and what it links, at their own paths.
rootfs=$work/rootfs
rm -rf "$rootfs" && mkdir -p "$rootfs/bin" "$rootfs/lib/modules"
cp /bin/busybox "$rootfs/bin/"
cp "$kernel"/modules/*.ko "$rootfs/lib/modules/"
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
fail() {
    cat "$log"
    echo "$1 (console: $log)"
    exit 1
}

summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
grep -qE '\[  FAILED  \]|^FAILED:|Failure$|Kernel panic|BUG:|Oops' "$log" && fail "the guest reported a failure"
# isa-debug-exit: the guest wrote status 0, qemu exits with 2 * 0 + 1.
[ "$status" -eq 1 ] || fail "qemu ended with status $status, not through the guest's success"
grep -qE '^[1-9][0-9]* passed, 0 failed$' <<<"$summary" || fail "no closing \"N passed, 0 failed\" line"
# The figures the guest measured, then the verdict.
grep -E '^(press report|macro event times|device changes)' "$log" || true
echo "virtual machine: $summary"
