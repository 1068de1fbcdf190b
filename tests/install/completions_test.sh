#!/usr/bin/env bash
# The shell completions of zeb-gmouse-ctl: bash and fish are asked for the candidates of the same command
# lines (the command, its subcommands, profile numbers, KEY=VALUE pairs with the functions by name, files
# and the options) and must offer each expected one; zsh must parse its file and register it for the
# command through compinit.
#   completions_test.sh COMPLETION_FOLDER
set -euo pipefail
folder=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/mine.ini"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# command line | candidates that must be offered (space-separated)
cases=(
    "zeb-gmouse-ctl |status profile macro app help"
    "zeb-gmouse-ctl profile |list show apply set export import"
    "zeb-gmouse-ctl macro |list export import"
    "zeb-gmouse-ctl --json profile sh|show"
    "zeb-gmouse-ctl profile apply |1 2 3 4 5"
    "zeb-gmouse-ctl profile set 2 K4=co|K4=copy K4=computer"
    "zeb-gmouse-ctl profile set 2 K7=mac|K7=macro1 K7=macro12"
    "zeb-gmouse-ctl profile set 2 DPI_SET|DPI_SET1= DPI_SET4= DPI_SET_EN1="
    "zeb-gmouse-ctl profile set 2 FI|FIRE_TIME="
    "zeb-gmouse-ctl profile import $work/mi|$work/mine.ini"
    "zeb-gmouse-ctl profile import $work/mine.ini |1 5"
    "zeb-gmouse-ctl profile export 3 $work/mi|$work/mine.ini"
    "zeb-gmouse-ctl macro export $work/mi|$work/mine.ini"
    "zeb-gmouse-ctl --v|--version --virtual-mouse"
    "zeb-gmouse-ctl status --|--json --help"
    "zeb-gmouse-ctl app |list add remove on off"
    "zeb-gmouse-ctl app a|add"
    "zeb-gmouse-ctl app add game.exe |1 2 3 4 5"
    "zeb-gmouse-ctl app list --|--json"
)

bash_candidates() {
    bash -c '
        source "$1"
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _zeb_gmouse_ctl
        printf "%s\n" "${COMPREPLY[@]}"' _ "$folder/zeb-gmouse-ctl" "$1"
}
fish_candidates() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$folder/zeb-gmouse-ctl.fish" "$1" | cut -f1
}

for shell in bash fish; do
    for c in "${cases[@]}"; do
        line=${c%%|*}
        offered=$("${shell}_candidates" "$line" 2>&1) || fail "$shell: '$line' failed: $offered"
        for want in ${c#*|}; do
            grep -qxF -- "$want" <<<"$offered" || fail "$shell offers no $want for '$line': $(tr '\n' ' ' <<<"$offered")"
        done
    done
done

# Nothing is offered where no argument is taken, nor for the name of an application.
for shell in bash fish; do
    for line in "zeb-gmouse-ctl profile apply 3 " "zeb-gmouse-ctl app add game.exe 3 " "zeb-gmouse-ctl app off " \
        "zeb-gmouse-ctl app add "; do
        offered=$("${shell}_candidates" "$line")
        [ -z "$offered" ] || fail "$shell offers '$(tr '\n' ' ' <<<"$offered")' for '$line'"
    done
done

zsh -n "$folder/_zeb-gmouse-ctl" || fail "zsh cannot parse _zeb-gmouse-ctl"
registered=$(zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -d "$2/zcompdump"; print -r -- ${_comps[zeb-gmouse-ctl]}' \
    _ "$folder" "$work")
[ "$registered" = _zeb-gmouse-ctl ] || fail "zsh's compinit does not register _zeb-gmouse-ctl for zeb-gmouse-ctl: '$registered'"

[ "$failures" -eq 0 ] || exit 1
echo "completions OK"
