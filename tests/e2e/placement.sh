#!/usr/bin/env bash
# Where windows open, in three fresh starts of the program (each with an
# empty HOME) that add a clip through the file chooser: the footer's
# after-conversion list opens beside its button, next to a window that is
# not maximized; the watermark dialog opens centred on the main window
# every time, and the window it closes is not reopened off centre. Qt
# Multimedia loads only with the sound module, which the first preview
# brings. Each start, its preview seen, ends with 0 when its window closes.
#   placement.sh REELFORGE
set -euo pipefail
DEMO=$1
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the main window, in its logical pixels: from its left edge, or
# from its right edge when negative.
CLOSE_BUTTON="-20 20"
# The first card's Watermark button and the footer's timer button.
CARD_WATERMARK="593 303"
FOOTER_TIMER="-379 595"
# How far a centre may lie from the main window's, in pixels.
CENTRE_TOLERANCE=3

# The program's shown windows other than the main window, one per line.
other_windows() {
    xdotool search --onlyvisible --pid "$DEMO_PID" 2>/dev/null | grep -vx "$WINDOW" || true
}

# A shown window of the program, other than the main window, at least
# WIDTH wide; its id is left in FOUND.
other_window_found() {
    local id
    FOUND=
    for id in $(other_windows); do
        local x y w h
        read -r x y w h <<<"$(geometry "$id")"
        if [ "${w:-0}" -ge "$1" ]; then
            FOUND=$id
            return 0
        fi
    done
    return 1
}

no_other_window() {
    [ -z "$(other_windows)" ]
}

centre_of() {
    local x y w h
    read -r x y w h <<<"$(geometry "$1")"
    echo $((x + w / 2)) $((y + h / 2))
}

# Starts the program with an empty HOME and adds the clip to the queue.
fresh_start_with_clip() {
    local run=$1
    export HOME=$WORK_DIR/home-$run
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache XDG_RUNTIME_DIR=$HOME/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    DEMO_LOG=$WORK_DIR/reelforge-$run.log
    "$DEMO" >"$DEMO_LOG" 2>&1 &
    DEMO_PID=$!
    wait_until "the main window" main_window_found
    wait_until "the window's scale factor" window_ratio >/dev/null
    RATIO=$(window_ratio)
    # A click before the window takes input would be lost.
    wait_until "the main window to be active" activate_main_window
    click_at "$ADD_FILE"
    wait_until "the file chooser" chooser_active
    xdotool type --delay 10 "$CLIP"
    xdotool key Return
    wait_until "the file chooser to close" chooser_gone
    wait_until "the card" logged "Add time:"
    wait_until "the card's file to be imported" card_imported
    wait_until "no other window" no_other_window
}

# The program maps a library of that name.
mapped() {
    grep -q -- "$1" "/proc/$DEMO_PID/maps"
}

check_timer_popup() {
    not_maximized "$WINDOW" || fail "the main window starts maximized"
    local bx by
    read -r bx by <<<"$(screen_at "$FOOTER_TIMER")"
    click_at "$FOOTER_TIMER"
    wait_until "the after-conversion list" other_window_found 100
    local popup=$FOUND x y w h sw sh
    read -r x y w h <<<"$(geometry "$popup")"
    read -r sw sh <<<"$(xdotool getdisplaygeometry)"
    echo "timer button at $bx $by, list at $x $y ${w}x$h"
    # Right of the button, a gap and half the button away from its centre.
    [ "$x" -gt "$bx" ] && [ "$x" -le $((bx + 80)) ] \
        || fail "the list's left edge $x is not beside the button at $bx"
    [ "$y" -le "$by" ] && [ $((y + h)) -gt "$by" ] \
        || fail "the list ($y to $((y + h))) does not reach the button's height $by"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] \
        || fail "the list is not on the screen"
    xdotool key Escape
    wait_until "the list to close" no_other_window
}

check_watermark_centred() {
    click_at "$CARD_WATERMARK"
    wait_until "the watermark dialog" other_window_found 400
    local dialog=$FOUND mx my dx dy
    read -r mx my <<<"$(centre_of "$WINDOW")"
    # The window manager may still place it; a dialog that settles centred
    # passes, one left elsewhere fails at the deadline.
    local deadline=$((SECONDS + X11_TIMEOUT))
    while :; do
        read -r dx dy <<<"$(centre_of "$dialog")"
        [ $(((dx - mx) * (dx - mx))) -le $((CENTRE_TOLERANCE * CENTRE_TOLERANCE)) ] \
            && [ $(((dy - my) * (dy - my))) -le $((CENTRE_TOLERANCE * CENTRE_TOLERANCE)) ] \
            && break
        [ $SECONDS -lt $deadline ] \
            || fail "the watermark dialog is centred at $dx $dy, the main window at $mx $my"
        sleep 0.05
    done
    echo "watermark dialog at $(geometry "$dialog"), main window at $(geometry "$WINDOW")"
    xdotool key Escape
    wait_until "the dialog to close" no_other_window
}

scenario() {
    CLIP_DIR=$WORK_DIR/clips
    mkdir -p "$CLIP_DIR"
    CLIP=$CLIP_DIR/clip.mp4
    make_clip "$CLIP"

    local run
    for run in 1 2 3; do
        step "$run. a fresh start with the clip in the queue"
        fresh_start_with_clip "$run"
        if [ "$run" = 1 ]; then
            step "$run. the after-conversion list opens beside the timer button"
            check_timer_popup
        fi
        if [ "$run" = 1 ]; then
            mapped libQt5Multimedia && fail "Qt Multimedia was loaded before any preview"
        fi
        step "$run. the watermark dialog opens centred on the main window"
        check_watermark_centred
        if [ "$run" = 1 ]; then
            step "$run. its preview loaded the sound module"
            mapped libreelaudio.so || fail "the sound module is not loaded"
        fi
        close_program
    done
}

require_tools ffmpeg python3
run_scenario scenario
