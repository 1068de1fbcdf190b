#!/usr/bin/env bash
# Runs focus_extension_test.js on a private session bus, with mutter's typelibs on gjs's path.
#
# usage: focus_extension_test.sh BUILD_FOLDER      (exit 77: gjs, dbus-run-session or mutter's typelibs are
#                                                   not installed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
command -v gjs >/dev/null || { echo "SKIP: gjs missing"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session missing"; exit 77; }
typelibs=$(dirname "$(find /usr/lib -name 'Meta-*.typelib' -path '*mutter*' 2>/dev/null | sort -V | tail -n 1)")
[ "$typelibs" != . ] || { echo "SKIP: mutter's typelibs missing"; exit 77; }
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
cp "$here/extension_base_stub.js" "$stubs/"
GI_TYPELIB_PATH="$typelibs${GI_TYPELIB_PATH:+:$GI_TYPELIB_PATH}" \
    dbus-run-session -- gjs -m "$here/focus_extension_test.js" "$build/bin/gnome-shell" "$stubs"
