# Helpers the end-to-end scenarios share; sourced after x11lib.sh.

# The program runs under a sound server of the scenario's own, unless the
# scenario chose otherwise before sourcing this (x11lib.sh).
X11_SOUND_SERVER=${X11_SOUND_SERVER:-private}

FRAMEBUFFER_DIR="$(dirname "${BASH_SOURCE[0]}")/../reelforge/x11"
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3

# The screen's pixels, as Xvfb keeps them in a file.
if [ -z "${X11_SCENARIO_INNER:-}" ]; then
    X11_FB_DIR=$(mktemp -d)
    export X11_FB_DIR
    export X11_EXTRA_SERVER_ARGS="-fbdir $X11_FB_DIR"
fi

# Places in the main window, in its logical pixels: from its left edge, or
# from its right edge when negative (and from its bottom edge, for a
# negative height).
ADD_FILE="134 80"
CARD_TRIM="135 303"
# Below the card, left of every dialog: a place with nothing to click.
EMPTY_PLACE="60 500"

# A private HOME, so that settings, history and logs start empty.
use_private_home() {
    export HOME=$WORK_DIR/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache
}

# A clip with picture and sound, 3 seconds long unless told.
make_clip() { # path [seconds]
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi \
        -i sine=frequency=440:sample_rate=44100 -t "${2:-3}" -pix_fmt yuv420p -c:v libx264 \
        -c:a aac -shortest "$1" || fail "ffmpeg could not make the clip $1"
}

# Starts the program, its output going to DEMO_LOG, and waits for its main
# window, left in WINDOW, and its scale factor, left in RATIO.
start_program() {
    DEMO_LOG=$WORK_DIR/reelforge.log
    "$DEMO" >"$DEMO_LOG" 2>&1 &
    DEMO_PID=$!
    wait_until "the main window" main_window_found
    wait_until "the window's scale factor" window_ratio
    RATIO=$(window_ratio)
}

# The splash carries the program's name too: once it has handed over, the
# main window is the largest window of that name that is no splash (the
# splash may still be closing while the main window is not yet shown).
main_window() {
    grep -q "Finish splash using" "$DEMO_LOG" 2>/dev/null || return 0
    local id x y w h best= area=0
    for id in $(xdotool search --onlyvisible --name "Corvina Reelmorph" 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q SPLASH && continue
        read -r x y w h <<<"$(geometry "$id")"
        if [ $((w * h)) -gt "$area" ]; then
            best=$id area=$((w * h))
        fi
    done
    [ -n "$best" ] && echo "$best"
    return 0
}

# Keeps what it found in WINDOW: asked again, a window that is closing
# may be gone.
main_window_found() {
    WINDOW=$(main_window)
    [ -n "$WINDOW" ]
}

# The window's scale factor, as the program logged it.
window_ratio() {
    grep -o 'initial pixel ratio: [0-9.]*' "$DEMO_LOG" | tail -n1 | awk '{ print $4 }'
}

# The screen position of a place given as "X Y" in the logical pixels of
# the main window's content, from its right or bottom edge when negative.
screen_at() {
    local lx ly x y w h
    read -r lx ly <<<"$1"
    read -r x y w h <<<"$(content_geometry "$WINDOW")"
    awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v lx="$lx" -v ly="$ly" -v r="$RATIO" \
        'BEGIN { px = lx < 0 ? x + w + lx * r : x + lx * r
                 py = ly < 0 ? y + h + ly * r : y + ly * r
                 printf "%d %d\n", px, py }'
}

click_at() {
    local x y
    read -r x y <<<"$(screen_at "$1")"
    click_screen "$x" "$y"
}

pointer_at() { # x y
    [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" = "x:$1 y:$2" ]
}

# Clicks at a screen position once the pointer is there.
click_screen() { # x y
    xdotool mousemove "$1" "$2"
    wait_until "the pointer at $1 $2" pointer_at "$1" "$2"
    xdotool click 1
}

# Pixels within 40 of the colour "R G B" in a box "X Y WIDTH HEIGHT" of the
# window.
pixels_like() {
    local lx ly lw lh x y
    read -r lx ly lw lh <<<"$1"
    read -r x y <<<"$(screen_at "$lx $ly")"
    "$PYTHON" - "$FRAMEBUFFER_DIR" "$X11_FB_DIR/Xvfb_screen0" "$x" "$y" \
        "$(awk -v v="$lw" -v r="$RATIO" 'BEGIN { printf "%d", v * r }')" \
        "$(awk -v v="$lh" -v r="$RATIO" 'BEGIN { printf "%d", v * r }')" $2 <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import framebuffer
x, y, w, h = (int(v) for v in sys.argv[3:7])
want = [int(v) for v in sys.argv[7:10]]
rows = framebuffer.rgb_rows(framebuffer.load(sys.argv[2]), x, y, w, h)
print(sum(1 for row in rows for pixel in row
          if all(abs(c - v) < 40 for c, v in zip(pixel, want))))
PY
}

chooser() {
    xdotool search --onlyvisible --name "Select video files" 2>/dev/null | head -n1 || true
}

# Shown and taking the keyboard, so that no typed key is lost.
chooser_active() {
    local id
    id=$(chooser)
    [ -n "$id" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]
}

chooser_gone() {
    [ -z "$(chooser)" ]
}

logged() {
    grep -q -- "$1" "$DEMO_LOG"
}

count_logged() {
    [ "$(grep -c -- "$1" "$DEMO_LOG")" -ge "$2" ]
}

main_window_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$WINDOW" ]
}

# openbox does not always focus a window mapped while another program's
# window closes; a user would click it, the scenario asks for it.
activate_main_window() {
    WINDOW=$(main_window)
    [ -n "$WINDOW" ] || return 1
    main_window_active && return 0
    xdotool windowactivate "$WINDOW" 2>/dev/null
    return 1
}

# The first card's Trim button, as "X Y WIDTH HEIGHT".
CARD_TRIM_BOX="40 286 190 34"

# The Trim button's dark caption: the card shows its extra buttons only once
# the file is imported, and only then do its buttons take a click.
card_imported() {
    [ "$(pixels_like "$CARD_TRIM_BOX" "40 40 40")" -gt 20 ]
}

# Adds a file through Add file and the file chooser, the path typed in;
# ADD_FILE is the button's place.
add_file() { # path, files added before
    click_at "$ADD_FILE"
    wait_until "the file chooser" chooser_active
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until "the file chooser to close" chooser_gone
    wait_until "the card of $1" count_logged "Add time:" "$(($2 + 1))"
}

# Closes the main window by its close button, CLOSE_BUTTON, and waits for
# the program to end with status 0.
close_program() {
    click_at "$CLOSE_BUTTON"
    expect_clean_exit
}

# The program has a stream in the scenario's sound server.
has_sound_stream() {
    sound_server_serves
    [ -n "$(sound_stream_of "$DEMO_PID")" ]
}

no_sound_stream() {
    sound_server_serves
    [ -z "$(sound_stream_of "$DEMO_PID")" ]
}

# The history file the program wrote at its end.
history_file() {
    local history
    history=$(find "$HOME" -name history.json | head -n1)
    [ -n "$history" ] || fail "no history file"
    echo "$history"
}
