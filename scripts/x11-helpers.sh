# Mouse, keyboard, screen and sound helpers for the scripted application sessions. Source it
# inside the virtual X server with $app (the program) and $folder (where screenshots go) set,
# then call start_app.

# start_app: starts the application, stops it when the session ends, and sets $window.
start_app() {
    "$app" > "$HOME/app.log" 2>&1 &
    app_pid=$!
    trap 'kill $app_pid 2>/dev/null || true' EXIT
    window="$(xdotool search --sync --name '^Thudcraft$' | head -n 1)"
}

fail() { echo "FAILED: $*" >&2; import -window root "$folder/failure.png" || true; exit 1; }
step() { echo "== $*"; }

# Editor coordinates at 100 %; the window's title bar and border put the editor at (1, 27).
at() { xdotool mousemove --window "$window" $((1 + $1)) $((27 + $2)); sleep 0.2; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.5; }
double_click() { at "$1" "$2"; xdotool click --repeat 2 --delay 120 1; sleep 0.8; }
grab() { import -window root "$folder/$1"; }
crop() { import -window "$window" -crop "$3x$4+$((1 + $1))+$((27 + $2))" +repage "$5"; }
differs() { local pixels; pixels="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"; [ "${pixels%% *}" != "0" ]; }

hold_play() { at 266 30; xdotool mousedown 1; sleep 0.6; xdotool mouseup 1; }

# meter_moves: holds "Play" and checks that the output meter lights up meanwhile.
meter_moves() {
    crop 1102 10 30 40 "$HOME/meter-before.png"
    at 266 30
    xdotool mousedown 1
    sleep 0.35
    crop 1102 10 30 40 "$HOME/meter-during.png"
    xdotool mouseup 1
    sleep 1.5
    differs "$HOME/meter-before.png" "$HOME/meter-during.png"
}

# dialog TITLE PATH [ok]: types PATH into the file name box of the file dialog called TITLE and
# presses Return. A folder path only opens the folder, so "ok" then presses the dialog's button.
dialog() {
    local id
    id="$(timeout 10 xdotool search --sync --name "^$1" | head -n 1)" || fail "no dialog \"$1\""
    sleep 0.8
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove --window "$id" $((WIDTH / 2)) $((HEIGHT - 61)) click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 15 "$2"
    sleep 0.3
    xdotool key Return
    sleep 0.5
    if [ "${3:-}" = ok ]; then
        xdotool mousemove --window "$id" $((WIDTH - 45)) $((HEIGHT - 23)) click 1
    else
        xdotool key Return
    fi
    sleep 1
}
