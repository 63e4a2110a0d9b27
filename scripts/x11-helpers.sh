# Mouse, keyboard, screen and sound helpers for the scripted application sessions. Source it
# inside the virtual X server with $app (the program) and $folder (where screenshots go) set,
# then call start_app.

# The editor's design size, and where it lies in the standalone window: the window is resizable,
# so a 4-pixel border runs all round it, and the title bar is 26 pixels high.
design_width=1200
design_height=1136
editor_x=4
editor_y=30
frame_width=$((2 * editor_x))
frame_height=$((editor_y + editor_x))

# launch_app: starts the application, stops it when the session ends, and sets $window once the
# window is on screen.
launch_app() {
    "$app" > "$HOME/app.log" 2>&1 &
    app_pid=$!
    trap 'kill $app_pid 2>/dev/null || true' EXIT
    window="$(xdotool search --sync --name '^Thudcraft$' | head -n 1)"
    for attempt in $(seq 50); do
        xwininfo -id "$window" | grep -q IsViewable && break
        sleep 0.2
    done
}

# window_geometry: sets X, Y, WIDTH and HEIGHT to the window's place and size on the screen, and
# editor_width to the editor's width in it (the scale at which "at" and "crop" work).
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    editor_width=$((WIDTH - frame_width))
}
editor_width=$design_width

# start_app: launch_app for the sessions, which click at the editor's coordinates at 100 %: fails
# at once when the window opened at another size.
start_app() {
    launch_app
    window_geometry
    [ "$WIDTH" -eq $((design_width + frame_width)) ] && [ "$HEIGHT" -eq $((design_height + frame_height)) ] ||
        fail "the window opened at ${WIDTH}x$HEIGHT, not at 100 % ($((design_width + frame_width))x$((design_height + frame_height)))"
}

fail() { echo "FAILED: $*" >&2; import -window root "$folder/failure.png" || true; exit 1; }
step() { echo "== $*"; }

# Where the top bar's controls lie at 100 % (x of their centres, 30 down), and the meter's bars
# and the preset name as crop rectangles.
play_x=156
undo_x=363
redo_x=393
master_fx_x=455
fx_x=526
prev_preset_x=582
preset_name_x=685
next_preset_x=788
loop_x=836
random_x=864
settings_x=972
meter_bars="1004 10 109 26"
preset_name_box="604 16 162 28"
no_audio_notice_box="194 10 150 40"
audio_settings_x=269

# Editor coordinates at 100 %, the editor lying at ($editor_x, $editor_y) in the window and drawn
# at the scale window_geometry last saw.
scaled() { echo $((($1 * editor_width + design_width / 2) / design_width)); }
at() { xdotool mousemove --window "$window" $((editor_x + $(scaled "$1"))) $((editor_y + $(scaled "$2"))); sleep 0.2; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.5; }
double_click() { at "$1" "$2"; xdotool click --repeat 2 --delay 120 1; sleep 0.8; }
grab() { import -window root "$folder/$1"; }
crop() {
    import -window "$window" -crop "$(scaled "$3")x$(scaled "$4")+$((editor_x + $(scaled "$1")))+$((editor_y + $(scaled "$2")))" +repage "$5"
}
# has_colour IMAGE COLOUR: whether any pixel of the image lies within 10 % of the colour. The
# no-audio notice is written in the failure colour; the tuner shares its place otherwise.
failure_colour='#ff4500'
has_colour() {
    [ "$(convert "$1" -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:maxima]' info:)" != 0 ]
}
# dark IMAGE: whether nothing bright (no text, no lit control) is drawn in the image.
dark() { [ "$(convert "$1" -colorspace Gray -format '%[fx:maxima < 0.25]' info:)" = 1 ]; }
differs() { local pixels; pixels="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"; [ "${pixels%% *}" != "0" ]; }

hold_play() { at $play_x 30; xdotool mousedown 1; sleep 0.6; xdotool mouseup 1; }

# window_named TITLE: the id of the window whose title starts with TITLE, waiting up to 10 s.
window_named() { timeout 10 xdotool search --sync --name "^$1" | head -n 1; }

# meter_moves: holds "Play" and checks that the output meter lights up meanwhile.
meter_moves() {
    crop $meter_bars "$HOME/meter-before.png"
    at $play_x 30
    xdotool mousedown 1
    sleep 0.35
    crop $meter_bars "$HOME/meter-during.png"
    xdotool mouseup 1
    sleep 1.5
    differs "$HOME/meter-before.png" "$HOME/meter-during.png"
}

# dialog TITLE PATH [ok]: types PATH into the file name box of the file dialog called TITLE and
# presses Return. A folder path only opens the folder, so "ok" then presses the dialog's button.
dialog() {
    local id
    id="$(window_named "$1")" || fail "no dialog \"$1\""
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
