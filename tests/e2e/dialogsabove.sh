#!/usr/bin/env bash
# A window the program opens for its main window never goes behind it: the
# Settings dialog, the question 'Remove "clip"?' and the Trim editor are
# opened in turn, and a click on the main window, which openbox answers by
# focusing and raising it, leaves each above it in the stacking order and
# transient for it. The modal two get the keyboard back, so that Escape
# closes them. The one program scenario without a sound server: Trim's
# preview takes the ALSA path, and SIGTERM still ends the program with 0.
#   dialogsabove.sh REELFORGE
set -euo pipefail
DEMO=$1
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
X11_SOUND_SERVER=none
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the main window, in its logical pixels: from its left edge, or
# from its right edge when negative.
SETTINGS_BUTTON="-160 20"
CARD_CROSS="-53 179"

# The managed windows, bottom first, in decimal.
stacking_order() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//; s/,/ /g'); do
        echo $((id))
    done
}

# The topmost window other than the main window; its id is left in DIALOG.
dialog_found() {
    DIALOG=
    local id
    for id in $(stacking_order); do
        [ "$id" = "$WINDOW" ] || DIALOG=$id
    done
    [ -n "$DIALOG" ]
}

no_dialog() {
    ! dialog_found
}

# The window lies above the main window in the stacking order.
above_main() {
    local id seen_main=0
    for id in $(stacking_order); do
        [ "$id" = "$WINDOW" ] && seen_main=1
        [ "$id" = "$1" ] && return $((1 - seen_main))
    done
    return 1
}

transient_for_main() {
    local owner
    owner=$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/^.*# //p')
    [ -n "$owner" ] && [ $((owner)) = "$WINDOW" ]
}

active_is() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Fails at once when the main window has risen over the dialog, else waits
# for the condition.
until_above() { # dialog, what, condition...
    local dialog=$1 what=$2
    shift 2
    local deadline=$((SECONDS + X11_TIMEOUT))
    until "$@"; do
        above_main "$dialog" || fail "the main window rose above $what: $(xprop -root _NET_CLIENT_LIST_STACKING)"
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what: $*"
        sleep 0.05
    done
    above_main "$dialog" || fail "the main window rose above $what"
}

# Opens a window by a click at the place given, checks that it is transient
# for the main window, and clicks the main window; the window is left in
# DIALOG.
open_and_click_main() { # what, place
    local what=$1
    wait_until "the main window to be active" main_window_active
    click_at "$2"
    wait_until "$what" dialog_found
    wait_until "$what to be active" active_is "$DIALOG"
    transient_for_main "$DIALOG" \
        || fail "$what is not transient for the main window: $(xprop -id "$DIALOG" WM_TRANSIENT_FOR)"
    above_main "$DIALOG" || fail "$what opened below the main window"
    echo "$what: window $DIALOG at $(geometry "$DIALOG")"
    click_at "$EMPTY_PLACE"
}

# A modal window: openbox gives the click's focus to the main window, which
# hands it to the window; Escape then closes it.
check_modal() { # what, place
    local passed
    passed=$(grep -c "activated while blocked" "$DEMO_LOG" || true)
    open_and_click_main "$1" "$2"
    local dialog=$DIALOG
    until_above "$dialog" "$1" count_logged "activated while blocked" $((passed + 1))
    until_above "$dialog" "$1" active_is "$dialog"
    xdotool key Escape
    wait_until "$1 to close" no_dialog
}

check_modeless() { # what, place
    open_and_click_main "$1" "$2"
    local dialog=$DIALOG
    until_above "$dialog" "$1" main_window_active
    xdotool windowactivate --sync "$dialog" >/dev/null
    xdotool key Escape
    wait_until "$1 to close" no_dialog
}

scenario() {
    use_private_home
    CLIP=$WORK_DIR/clip.mp4
    make_clip "$CLIP"

    start_program
    wait_until "the main window to be active" activate_main_window
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    echo "main window $WINDOW at $(geometry "$WINDOW"), scale $RATIO"

    step "1. Settings stays above the main window clicked"
    check_modal "the Settings dialog" "$SETTINGS_BUTTON"
    step "2. the question stays above the main window clicked"
    check_modal "the question" "$CARD_CROSS"
    # Escape answered no: the card is still there.
    card_imported || fail "the card is gone"
    step "3. the Trim editor stays above the main window clicked"
    check_modeless "the Trim editor" "$CARD_TRIM"
    # Its preview found no sound server: the sound would go to ALSA.
    logged "No sound server" || fail "the preview did not look for a sound server in vain"
}

require_tools ffmpeg python3
run_scenario scenario
