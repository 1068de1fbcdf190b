#!/usr/bin/env bash
# The manual pages against the programs they describe, so that neither can drift from the other: every
# command and option a page documents is in the program's own --help (each command's usage line too, and
# each key of profile set in its help), and every option and command the help lists is documented. The
# pages render without a groff warning, as lintian checks them.
#   man_pages_test.sh BIN_FOLDER MAN_FOLDER
set -euo pipefail
bin=$1
man=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The tag lines (the line after .TP) of section $2 of page $1, as text: font macros and escapes removed;
# the alternating-font macros join their arguments, .B and .I keep the spaces between them.
tags() {
    awk -v want="$2" '
        function text(line,    macro, rest, out, arg, joined) {
            macro = line; sub(/ .*/, "", macro)
            rest = line; sub(/^[^ ]* ?/, "", rest)
            joined = (macro == ".B" || macro == ".I") ? " " : ""
            out = ""
            while (length(rest) > 0) {
                sub(/^ +/, "", rest)
                if (substr(rest, 1, 1) == "\"") {
                    arg = substr(rest, 2); sub(/".*/, "", arg)
                    rest = substr(rest, length(arg) + 3)
                } else {
                    arg = rest; sub(/ .*/, "", arg)
                    rest = substr(rest, length(arg) + 1)
                }
                out = out (out == "" ? "" : joined) arg
            }
            gsub(/\\-/, "-", out); gsub(/\\f[BIRP]/, "", out)
            gsub(/  +/, " ", out); sub(/^ /, "", out); sub(/ $/, "", out)
            return out
        }
        /^\.SH / { section = $2; next }
        section == want && /^\.TP/ { tag = 1; next }
        tag { print text($0); tag = 0 }
    ' "$1"
}
# The option words (-x, --xyz) of a list of tags or of a help text.
option_words() { grep -oE '(^|[ ,\[])--?[a-z][a-z-]*' | sed 's/^[ ,\[]//' | sort -u; }

for page in "$man/ZEB_GMouse.1" "$man/zeb-gmouse-ctl.1"; do
    [ -f "$page" ] || { fail "no page $page"; continue; }
    warnings=$(groff -man -ww -z -t "$page" 2>&1) || true
    [ -z "$warnings" ] || fail "$(basename "$page"): groff warns: $warnings"
done

# ZEB_GMouse: its options. --help answers without a display.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/ZEB_GMouse" --help) || fail "ZEB_GMouse --help failed"
documented=$(tags "$man/ZEB_GMouse.1" OPTIONS | option_words)
[ -n "$documented" ] || fail "ZEB_GMouse.1 documents no option"
listed=$(grep -E '^  -' <<<"$help" | option_words)
for option in $documented; do
    grep -qE -- "(^|[ ,\[])$option([] ,]|$)" <<<"$help" || fail "ZEB_GMouse.1 documents $option, which ZEB_GMouse --help does not list"
done
for option in $listed; do
    grep -qxF -- "$option" <<<"$documented" || fail "ZEB_GMouse --help lists $option, which ZEB_GMouse.1 does not document"
done

# zeb-gmouse-ctl: its commands, options and the keys of profile set.
ctl=$bin/zeb-gmouse-ctl
help=$("$ctl" --help) || fail "zeb-gmouse-ctl --help failed"
commands=$(tags "$man/zeb-gmouse-ctl.1" COMMANDS)
[ "$(wc -l <<<"$commands")" -ge 10 ] || fail "zeb-gmouse-ctl.1 documents only: $commands"
while IFS= read -r command; do
    grep -qE "^  $(sed 's/[.[*^$]/\\&/g' <<<"$command")( |$)" <<<"$help" ||
        fail "zeb-gmouse-ctl.1 documents '$command', which zeb-gmouse-ctl --help does not list"
    [[ $command == help ]] && continue
    # The command's own help begins with its usage line.
    read -ra words <<<"${command%% [A-Z]*}"
    usage=$("$ctl" "${words[@]}" --help | head -n 1) || fail "zeb-gmouse-ctl ${words[*]} --help failed"
    [[ $usage == "usage: zeb-gmouse-ctl $command"* ]] || fail "'${words[*]} --help' begins '$usage', the page says '$command'"
done <<<"$commands"
# Each command the help lists (two spaces, the command, two or more spaces, its text) is documented.
while IFS= read -r command; do
    grep -qxF -- "$command" <<<"$commands" || fail "zeb-gmouse-ctl --help lists '$command', which zeb-gmouse-ctl.1 does not document"
done < <(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z][^ ]*\( [^ ]\+\)*\)  .*/\1/p')

documented=$(tags "$man/zeb-gmouse-ctl.1" OPTIONS | option_words)
[ -n "$documented" ] || fail "zeb-gmouse-ctl.1 documents no option"
for option in $documented; do
    grep -qE -- "(^|[ ,\[])$option([] ,]|$)" <<<"$help" || fail "zeb-gmouse-ctl.1 documents $option, which zeb-gmouse-ctl --help does not list"
done
for option in $(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -E '^  -' | option_words); do
    grep -qxF -- "$option" <<<"$documented" || fail "zeb-gmouse-ctl --help lists $option, which zeb-gmouse-ctl.1 does not document"
done

keys=$(tags "$man/zeb-gmouse-ctl.1" KEYS)
set_help=$("$ctl" profile set --help)
[ "$(wc -l <<<"$keys")" -ge 10 ] || fail "zeb-gmouse-ctl.1 documents only the keys: $keys"
while IFS= read -r key; do
    grep -qE "^  $key " <<<"$set_help" || fail "zeb-gmouse-ctl.1 documents the key $key, which 'profile set --help' does not list"
done <<<"$keys"
while IFS= read -r key; do
    grep -qxF -- "$key" <<<"$keys" || fail "'profile set --help' lists the key $key, which zeb-gmouse-ctl.1 does not document"
done < <(sed -n 's/^  \([A-Z][A-Z0-9_.]*\) .*/\1/p' <<<"$set_help")

[ "$failures" -eq 0 ] || exit 1
echo "manual pages OK"
