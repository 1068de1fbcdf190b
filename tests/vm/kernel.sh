# Sourced by tests/vm/run.sh and tests/vm/wayland.sh: zeb_vm_kernel WORK_DIR puts Debian's kernel of the
# current linux-image-amd64 in WORK_DIR/<package> (the uncompressed image vmlinux and the modules the test
# machines load, in modules/) and sets `kernel` to that folder. The package is downloaded with apt-get,
# unpacked, never installed, and kept for later runs.

# The modules either machine loads: the HID and input ones, and virtio's 9p and overlayfs for the host's tree.
ZEB_VM_MODULES=(drivers/hid/hid drivers/hid/hid-generic drivers/hid/uhid drivers/input/misc/uinput
    drivers/input/evdev drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_modern_dev
    drivers/virtio/virtio_pci_legacy_dev drivers/virtio/virtio_pci net/9p/9pnet net/9p/9pnet_virtio
    fs/netfs/netfs fs/fscache/fscache fs/9p/9p fs/overlayfs/overlay)

zeb_vm_kernel() {
    local work=$1 package module complete=1
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    if [ -z "$package" ]; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    fi
    kernel=$work/$package
    for module in "${ZEB_VM_MODULES[@]}"; do
        [ -f "$kernel/modules/$(basename "$module").ko" ] || complete=0
    done
    [ -f "$kernel/vmlinux" ] && [ "$complete" -eq 1 ] && return 0
    rm -rf "$kernel" && mkdir -p "$kernel/unpacked"
    (cd "$kernel" && apt-get download -q "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    local deb vmlinuz offset patterns=()
    deb=$(ls "$kernel"/"$package"_*.deb)
    for module in "${ZEB_VM_MODULES[@]}"; do
        patterns+=("*/$module.ko")
    done
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$kernel/unpacked" --wildcards './boot/vmlinuz-*' "${patterns[@]}"
    # The bzImage holds the kernel as an xz stream; qemu boots the plain ELF through its PVH note.
    vmlinuz=$(ls "$kernel"/unpacked/boot/vmlinuz-*)
    offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1 || true)
    tail -c +$((offset + 1)) "$vmlinuz" | xz -dc 2>/dev/null >"$kernel/vmlinux.part" || true
    head -c 4 "$kernel/vmlinux.part" | grep -q 'ELF' || { echo "no kernel image found in $vmlinuz"; return 1; }
    mkdir -p "$kernel/modules"
    find "$kernel/unpacked" -name '*.ko' -exec cp {} "$kernel/modules/" \;
    rm -rf "$kernel/unpacked" "$deb"
    mv "$kernel/vmlinux.part" "$kernel/vmlinux"
}

# zeb_vm_verdict CONSOLE_LOG QEMU_STATUS [QEMU_LOG]: fails (prints the logs, exits 1) unless the guest
# reported no failure, qemu ended through the guest's success (isa-debug-exit: the guest wrote status 0,
# qemu exits with 2 * 0 + 1) and the guest's last summary line says "N passed, 0 failed"; sets `summary`.
zeb_vm_verdict() {
    local log=$1 status=$2 qemu_log=${3:-} why=
    summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
    if grep -qE '\[  FAILED  \]|^FAILED:|Failure$|Kernel panic|BUG:|Oops' "$log"; then
        why="the guest reported a failure"
    elif [ "$status" -ne 1 ]; then
        why="qemu ended with status $status, not through the guest's success"
    elif ! grep -qE '^[1-9][0-9]* passed, 0 failed$' <<<"$summary"; then
        why="no closing \"N passed, 0 failed\" line"
    fi
    [ -z "$why" ] && return 0
    cat "$log" ${qemu_log:+"$qemu_log"}
    echo "$why (console: $log)"
    exit 1
}
