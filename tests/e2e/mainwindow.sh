#!/usr/bin/env bash
# A user converts a file in the main window: the program starts into its
# main window; Add file with the clip's path typed into the file chooser
# adds a card, whose own Convert button writes a new media file beside the
# clip; a second start brings the minimised window back; the Converted view
# shows the card, and after the window is closed the history lists the
# output and the run is recorded as a clean exit.
#   mainwindow.sh REELFORGE
set -euo pipefail
DEMO=$1
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the window, in its logical pixels: from its left edge, or from
# its right edge when negative.
CONVERTED_VIEW="-113 80"
CARD_CONVERT="-146 234"
CLOSE_BUTTON="-20 20"
# The first card's Convert button, as "X Y WIDTH HEIGHT".
CARD_CONVERT_BOX="-240 215 180 40"

card_convert_shown() {
    [ "$(pixels_like "$CARD_CONVERT_BOX" "224 101 123")" -gt 50 ]
}

# A new file beside the clip that ffprobe reads as media.
output_file() {
    local file
    for file in "$CLIP_DIR"/*; do
        [ "$file" = "$CLIP" ] && continue
        ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" >/dev/null 2>&1 \
            && { echo "$file"; return 0; }
    done
    return 1
}

has_output() {
    output_file >/dev/null
}

# A digest of the cards' area of the window.
card_area() {
    local x y
    read -r x y <<<"$(screen_at "40 120")"
    "$PYTHON" "$FRAMEBUFFER_DIR/framebuffer.py" region "$X11_FB_DIR/Xvfb_screen0" "$x" "$y" 600 200 \
        | awk '{ print $2 }'
}

card_area_differs() {
    [ "$(card_area)" != "$1" ]
}

window_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$WINDOW" ] && ! minimized "$WINDOW"
}

scenario() {
    use_private_home
    CLIP_DIR=$WORK_DIR/clips
    mkdir -p "$CLIP_DIR"
    CLIP=$CLIP_DIR/clip.mp4
    make_clip "$CLIP"

    step "1. the program shows its main window"
    start_program
    echo "main window $WINDOW at $(geometry "$WINDOW"), scale $RATIO"

    step "2. Add file with the clip's path typed in adds a card; its Convert converts it"
    # A click before the window takes input would be lost.
    wait_until "the main window to be active" activate_main_window
    click_at "$ADD_FILE"
    wait_until "the file chooser" chooser_active
    xdotool type --delay 10 "$CLIP"
    xdotool key Return
    wait_until "the file chooser to close" chooser_gone
    wait_until "the card" logged "Add time:"
    wait_until "the card's Convert button" card_convert_shown
    wait_until "the card's file to be imported" card_imported
    click_at "$CARD_CONVERT"
    wait_until "a converted file beside the clip" has_output
    # The file is whole before the worker reports it done.
    wait_until "the clip converted" count_logged "Converted:" 1
    local output
    output=$(output_file)
    echo "converted: $output"

    step "3. with the window minimised, a second start brings it back"
    xdotool windowminimize "$WINDOW"
    wait_until "the window to be minimised" minimized "$WINDOW"
    "$DEMO" >"$WORK_DIR/second.log" 2>&1 || fail "the second start ended with $?"
    wait_until "the window to be shown and active" window_active

    step "4. Converted shows the card; closing keeps it in the history"
    # The card, converted, stays in the queue view until then.
    card_convert_shown && fail "the card still offers Convert"
    local queue_view
    queue_view=$(card_area)
    click_at "$CONVERTED_VIEW"
    wait_until "the Converted view" card_area_differs "$queue_view"
    close_program
    local history
    history=$(history_file)
    grep -q -- "$(basename "$output")" "$history" || fail "the history does not list $output"
    local flag
    flag=$(find "$HOME" -name .cf | head -n1)
    [ -n "$flag" ] || fail "no .cf file"
    [ "$(od -An -tx1 "$flag" | tr -d ' \n')" = "00" ] || fail ".cf holds $(od -An -tx1 "$flag")"
}

require_tools ffmpeg ffprobe python3
run_scenario scenario
