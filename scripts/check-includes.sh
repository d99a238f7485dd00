#!/usr/bin/env bash
# Checks that every project include points downwards (CONVENTIONS.md, "The shape of the system"):
#   text/  <  calc/  <  results/  <  analysis/  <  cli/
#                                             <  python/
#                                             <  ui/common  <  ui/calculation, ui/analysis  <  ui/
# analysis/model, analysis/fit, analysis/read and analysis/relaxation are the analysis' inside: the analysis itself,
# the tests, the benches and the fuzzers may include them, nothing else. The two pages of the
# window never include each other. Nothing outside ui/, tests/ui and bench/ includes ui/.
#
#   check-includes.sh [ROOT]     ROOT: the repository (default: this script's parent folder)
#
# Prints each violation as file:line: what, and exits with 1 if there is any. The compiler does
# not see these mistakes: every library has the root on its include path, so a wrong include
# builds until the day someone links the lower library without the upper one.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The room a header or source file lives in, from its path from the root, in $room.
room_of() {
    case "$1" in
    text/*) room=text ;;
    calc/*) room=calc ;;
    results/*) room=results ;;
    analysis/*/*) room=analysis-inside ;;
    analysis/*) room=analysis ;;
    cli/*) room=cli ;;
    python/*) room=python ;;
    ui/common/*) room=ui/common ;;
    ui/calculation/*) room=ui/calculation ;;
    ui/analysis/*) room=ui/analysis ;;
    ui/*/*) # a room nobody has placed yet
        room="${1#ui/}"
        room="ui/${room%%/*}"
        ;;
    ui/*) room=ui ;;
    tests/ui/*) room=tests/ui ;;
    tests/*) room=tests ;;
    bench/*) room=bench ;;
    fuzz/*) room=fuzz ;;
    *) room=other ;;
    esac
}

core="text calc results analysis"
ui_rooms="ui/common ui/calculation ui/analysis ui"
# What each room may include; a file of the analysis (top or inside) includes as the analysis.
declare -A may_include=(
    [text]="text"
    [calc]="text calc"
    [results]="text calc results"
    [analysis]="$core analysis-inside"
    [analysis-inside]="$core analysis-inside"
    [cli]="$core cli"
    [python]="$core python"
    [ui/common]="$core ui/common"
    [ui/calculation]="$core ui/common ui/calculation"
    [ui/analysis]="$core ui/common ui/analysis"
    [ui]="$core $ui_rooms"
    [tests]="$core analysis-inside cli tests"
    [tests/ui]="$core analysis-inside cli tests tests/ui $ui_rooms"
    [bench]="$core analysis-inside cli tests $ui_rooms bench"
    [fuzz]="$core analysis-inside cli tests fuzz"
)

describe() {
    case "$1" in
    analysis) echo "analysis/ (public)" ;;
    analysis-inside) echo "analysis/model|fit|read|relaxation" ;;
    *) echo "$1/" ;;
    esac
}

allowed() {
    local candidate
    for candidate in ${may_include[$1]}; do
        [ "$candidate" = "$2" ] && return 0
    done
    return 1
}

# Headers the build writes: uic's ui_Form.h beside Form.ui, and automoc's Name.moc included by
# Name.cpp. Everything else names a file by its path from the root.
generated() {
    local file="$1" header="$2" name
    case "$header" in
    */*) return 1 ;;
    ui_*.h)
        name="${header#ui_}"
        [ -f "${file%/*}/${name%.h}.ui" ]
        ;;
    *.moc)
        name="${file##*/}"
        [ "${name%.cpp}.moc" = "$header" ]
        ;;
    *) return 1 ;;
    esac
}

violations=0
report() {
    echo "$1:$2: $3"
    violations=$((violations + 1))
}

sources=()
while IFS= read -r -d '' file; do
    sources+=("$file")
done < <(find text calc results analysis cli python ui tests bench fuzz \
    -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

for file in "${sources[@]}"; do
    room_of "$file"
    if [ -z "${may_include[$room]+set}" ]; then
        report "$file" 1 "$(describe "$room") has no place in the layering: add it to scripts/check-includes.sh"
    fi
done

# Every quoted include as file:line:text, in one pass of grep over all the sources.
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
while IFS= read -r match; do
    file="${match%%:*}"
    rest="${match#*:}"
    number="${rest%%:*}"
    [[ "${rest#*:}" =~ $include ]] || continue
    header="${BASH_REMATCH[1]}"
    room_of "$file"
    from="$room"
    [ -n "${may_include[$from]+set}" ] || continue
    if generated "$file" "$header"; then
        continue
    fi
    if [ ! -f "$header" ]; then
        report "$file" "$number" "\"$header\" is not a path from the repository's root"
        continue
    fi
    room_of "$header"
    if ! allowed "$from" "$room"; then
        report "$file" "$number" \
            "$(describe "$from") may not include $(describe "$room") (\"$header\")"
    fi
done < <(grep -nHE "$include" "${sources[@]}")

if [ "$violations" -gt 0 ]; then
    echo "$violations include(s) against the layering" >&2
    exit 1
fi
