#!/usr/bin/env bash
# Fails when a source file includes a file of a higher floor. The floors, from the ground up:
#   1 files   2 effects   3 engine   4 state   5 library   6 editor, cli, resources   7 app
# A folder may include its own floor and any floor below it. An include is found beside the file
# that includes it, or else from the project's root (as the include path finds it).
# Usage: check-floors.sh [FOLDER...]   (no folder: every floor; the build checks one floor at a time)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=([files]=1 [effects]=2 [engine]=3 [state]=4 [library]=5 [editor]=6 [cli]=6 [resources]=6 [app]=7)

folders=("$@")
if [ "${#folders[@]}" -eq 0 ]; then
    folders=("${!floor[@]}")
fi
# Every floor named must exist: a renamed folder would otherwise leave its files unchecked.
for folder in "${folders[@]}"; do
    [ -n "${floor[$folder]:-}" ] || { echo "$folder is no floor"; exit 1; }
    [ -d "$folder" ] || { echo "no folder $folder"; exit 1; }
done

violations=0
while IFS= read -r source; do
    from=${source%%/*}
    while IFS= read -r included; do
        beside="$(dirname "$source")/$included"
        if [ -e "$beside" ] || [ ! -e "$included" ]; then
            target=$(realpath -m --relative-to=. "$beside")
        else
            target=$(realpath -m --relative-to=. "$included")
        fi
        to=${target%%/*}
        [ -n "${floor[$to]:-}" ] || continue
        if [ "${floor[$to]}" -gt "${floor[$from]}" ]; then
            echo "$source includes $target: floor ${floor[$to]} ($to) above floor ${floor[$from]} ($from)"
            violations=$((violations + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$source")
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$violations" -gt 0 ]; then
    echo "$violations include(s) run up a floor"
    exit 1
fi
echo "Floors: no include runs upward in ${folders[*]}"
