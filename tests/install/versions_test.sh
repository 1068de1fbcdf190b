#!/usr/bin/env bash
# One version everywhere: the version and date of CMake's project() line must be what both programs'
# --version print, the newest release of the AppStream metadata, the newest entries of CHANGELOG.md and of
# the Debian changelog, and the version in the manual pages. A version raised in one place only fails here.
#   versions_test.sh VERSION RELEASE_DATE BIN_FOLDER SOURCE_FOLDER MAN_FOLDER
set -euo pipefail
version=$1
date=$2
bin=$3
src=$4
man=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "project version '$version' is not MAJOR.MINOR.PATCH"
[[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "release date '$date' is not YYYY-MM-DD"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/ZEB_GMouse" --version) || fail "ZEB_GMouse --version failed"
[ "$(head -n 1 <<<"$out")" = "ZEB_GMouse $version" ] || fail "ZEB_GMouse --version: $(head -n 1 <<<"$out")"
out=$("$bin/zeb-gmouse-ctl" --version) || fail "zeb-gmouse-ctl --version failed"
[ "$(head -n 1 <<<"$out")" = "zeb-gmouse-ctl $version" ] || fail "zeb-gmouse-ctl --version: $(head -n 1 <<<"$out")"

# The newest release is the first one listed.
release=$(grep -m1 -o '<release [^>]*>' "$src/resources/metainfo/org.zeb.GMouse.metainfo.xml")
[[ $release == *"version=\"$version\""* ]] || fail "metainfo's newest release is $release, not $version"
[[ $release == *"date=\"$date\""* ]] || fail "metainfo's newest release is $release, not of $date"

heading=$(grep -m1 '^## ' "$src/CHANGELOG.md")
[[ $heading == "## $version — $date" ]] || fail "CHANGELOG.md's newest entry is '$heading', not '## $version — $date'"

entry=$(head -n 1 "$src/resources/debian/changelog")
[[ $entry =~ ^zeb-gmouse\ \($version-[0-9]+\)\  ]] || fail "the Debian changelog's newest entry is '$entry', not $version-N"

for page in ZEB_GMouse.1 zeb-gmouse-ctl.1; do
    th=$(grep -m1 '^\.TH ' "$man/$page")
    [[ $th == *"\"$date\" \"ZEB_GMouse $version\""* ]] || fail "$page: $th"
done

[ "$failures" -eq 0 ] || exit 1
echo "version $version of $date everywhere"
