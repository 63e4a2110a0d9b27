#!/usr/bin/env bash
# Fails when a source file includes a file of a higher floor. The floors, from the ground up:
#   1 files   2 effects   3 engine   4 state   5 library   6 editor, cli, resources   7 app
# A folder may include its own floor and any floor below it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=([files]=1 [effects]=2 [engine]=3 [state]=4 [library]=5 [editor]=6 [cli]=6 [resources]=6 [app]=7)

violations=0
while IFS= read -r source; do
    from=${source%%/*}
    while IFS= read -r included; do
        target=$(realpath -m --relative-to=. "$(dirname "$source")/$included")
        to=${target%%/*}
        [ -n "${floor[$to]:-}" ] || continue
        if [ "${floor[$to]}" -gt "${floor[$from]}" ]; then
            echo "$source includes $target: floor ${floor[$to]} ($to) above floor ${floor[$from]} ($from)"
            violations=$((violations + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$source")
done < <(find "${!floor[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
# Every floor must exist: a renamed folder would otherwise leave its files unchecked.
for folder in "${!floor[@]}"; do
    [ -d "$folder" ] || { echo "no folder $folder"; exit 1; }
done

if [ "$violations" -gt 0 ]; then
    echo "$violations include(s) run up a floor"
    exit 1
fi
echo "Floors: no include runs upward"
