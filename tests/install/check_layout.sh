#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the installed tree: the program, its data folder
# with the skin, the sample files and the udev rule, the menu entry, the AppStream metadata and the icon,
# the manual pages (man finds and renders them), the completions of three shells, the copyright file and
# the changelogs, and that nothing of the tests, benchmarks or generators came along.
#   check_layout.sh <cmake> <build dir>
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { [ -f "$prefix/$1" ] || fail "missing $1"; }

[ -x "$prefix/bin/ZEB_GMouse" ] || fail "bin/ZEB_GMouse missing or not executable"
[ -x "$prefix/bin/zeb-gmouse-ctl" ] || fail "bin/zeb-gmouse-ctl missing or not executable"
expect_file share/bash-completion/completions/zeb-gmouse-ctl
expect_file share/zsh/vendor-completions/_zeb-gmouse-ctl
expect_file share/fish/vendor_completions.d/zeb-gmouse-ctl.fish
# Manual pages, compressed, found by man under the prefix and rendered.
for page in ZEB_GMouse zeb-gmouse-ctl; do
    expect_file "share/man/man1/$page.1.gz"
    gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "$page.1.gz is not gzip"
    if command -v man >/dev/null; then
        found=$(MANPATH="$prefix/share/man" man -w "$page" 2>/dev/null || true)
        [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] || fail "man does not find $page under the prefix: '$found'"
        MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page renders nothing"
    fi
done
doc=share/doc/zeb-gmouse
expect_file $doc/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$prefix/$doc/copyright" ||
    fail "copyright is not in the machine-readable format"
for f in changelog.gz changelog.Debian.gz; do
    expect_file "$doc/$f"
    gzip -t "$prefix/$doc/$f" 2>/dev/null || fail "$doc/$f is not gzip"
done
data=share/ZEB_GMouse
for f in config.ini Macro_EN.dat Macro_CN.dat 70-zeb-gmouse.rules zeb-gmouse.desktop \
         skins/INI_EN/defMacro.dat skins/INI_CN/defMacro.dat skins/main_mask.jpg; do
    expect_file "$data/$f"
done
# The installed sample files are the shipped ones.
for f in config.ini Macro_EN.dat Macro_CN.dat; do
    cmp -s "$prefix/$data/$f" "$(dirname "$0")/../../resources/$f" || fail "$data/$f differs from resources/$f"
done
# Every layout file and picture the build drew is installed, and nothing else lands in the skin folder.
(cd "$build/bin/skins" && find . -type f ! -name .generated | sort) > "$prefix/expected-skin"
(cd "$prefix/$data/skins" && find . -type f | sort) > "$prefix/installed-skin"
cmp -s "$prefix/expected-skin" "$prefix/installed-skin" || fail "skin folder differs: $(diff "$prefix/expected-skin" "$prefix/installed-skin" | head -5)"
[ "$(wc -l < "$prefix/installed-skin")" -gt 10 ] || fail "skin folder nearly empty"
rm "$prefix/expected-skin" "$prefix/installed-skin"

expect_file lib/udev/rules.d/70-zeb-gmouse.rules
grep -q 'TAG+="uaccess"' "$prefix/lib/udev/rules.d/70-zeb-gmouse.rules" || fail "rule lacks the uaccess tag"
grep -q 'MODE="0*666"' "$prefix/lib/udev/rules.d/70-zeb-gmouse.rules" && fail "rule makes the node world-writable"
# The menu entry is named after the D-Bus service, as the AppStream metadata's component and launchable.
menu=share/applications/org.zeb.GMouse.desktop
metainfo=share/metainfo/org.zeb.GMouse.metainfo.xml
expect_file $menu
grep -qx 'Exec=ZEB_GMouse' "$prefix/$menu" || fail "desktop entry does not start ZEB_GMouse"
expect_file $metainfo
grep -q '<id>org.zeb.GMouse</id>' "$prefix/$metainfo" || fail "metainfo's component id is not org.zeb.GMouse"
grep -q '<launchable type="desktop-id">org.zeb.GMouse.desktop</launchable>' "$prefix/$metainfo" ||
    fail "metainfo does not launch org.zeb.GMouse.desktop"
grep -q '<modalias>usb:v18F8p0F99d\*</modalias>' "$prefix/$metainfo" || fail "metainfo does not provide the mouse's modalias"
grep -qx "Icon=$(sed -n 's|.*<icon type="stock">\(.*\)</icon>.*|\1|p' "$prefix/$metainfo")" "$prefix/$menu" ||
    fail "metainfo and menu entry name different icons"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/$metainfo" >/dev/null || fail "metainfo rejected: $(appstreamcli validate --no-net "$prefix/$metainfo")"
fi
expect_file share/icons/hicolor/scalable/apps/zeb-gmouse.svg
for size in 32 48 128 256; do
    icon=share/icons/hicolor/${size}x${size}/apps/zeb-gmouse.png
    expect_file "$icon"
    # PNG signature, then the IHDR width and height as the folder name says.
    [ "$(od -An -tx1 -j16 -N8 "$prefix/$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "$icon is not ${size}x${size}"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/$menu" || fail "menu entry rejected"
    desktop-file-validate "$prefix/$data/zeb-gmouse.desktop" || fail "autostart entry rejected"
fi

# Only the program and its shell command are executables of the install, and nothing is installed outside
# these folders.
others=$(cd "$prefix" && find . -type f -perm -u+x ! -path ./bin/ZEB_GMouse ! -path ./bin/zeb-gmouse-ctl)
[ -z "$others" ] || fail "unexpected executables: $others"
stray=$(cd "$prefix" && find . -mindepth 1 -maxdepth 1 ! -name bin ! -name share ! -name lib)
[ -z "$stray" ] || fail "unexpected top-level entries: $stray"

[ "$failures" -eq 0 ] || exit 1
echo "installed layout OK"
