# Shell helpers the Ardour session scripts share; source it from the repository's root.

# home_with_starter_kit WORK RENDER: a fresh HOME under WORK whose Thudcraft settings link a
# starter kit that RENDER writes into WORK/library (the splash already seen).
home_with_starter_kit() {
    local work="$1" render="$2"
    export HOME="$work/home"
    mkdir -p "$HOME/.config/Thudcraft"
    touch "$HOME/.config/Thudcraft/splash_shown.flag"
    "$render" --starter-kit "$work/library" > /dev/null
    printf '%s' "$work/library" > "$HOME/.config/Thudcraft/library_path.txt"
}

# run_ardour LOG COMMAND...: runs an Ardour tool with its chatter in LOG, shows the lines our
# Lua scripts print (those matching $ardour_shown) and, on a failure (a hang among them: after
# $ardour_timeout seconds), the end of the log too; then exits the calling script with 1.
ardour_timeout=${ardour_timeout:-180}
ardour_shown=${ardour_shown:-'^(made|loading|loaded|lane|saved|placed|reopened|rendered|FAIL)'}
run_ardour() {
    local log="$1"
    shift
    local status=0
    timeout "$ardour_timeout" "$@" > "$log" 2>&1 || status=$?
    grep -E "$ardour_shown" "$log" || true
    if [ $status -ne 0 ]; then
        tail -n 30 "$log"
        [ $status -eq 124 ] && echo "Ardour hung: it did not finish within $ardour_timeout s" >&2
        echo "$(basename "$2") failed with status $status" >&2
        exit 1
    fi
}
