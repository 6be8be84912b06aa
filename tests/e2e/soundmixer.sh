#!/usr/bin/env bash
# The preview's sound as a desktop's mixer and the user see it: while Trim
# plays, the mixer (pactl) sets the program's stream to 30% and mutes it;
# Trim's volume button shows the sound off, and its popup's sound-on
# switch brings the sound back at 30%. With Trim closed, SIGTERM, as a
# logout sends, ends the program with 0, and 30% is kept as its last
# volume, with which the next start's preview begins; SIGTERM ends that
# start while Trim plays, with 0 too, and with the whole teardown. The
# server is PulseAudio, or PipeWire with WirePlumber when X11_SOUND_SERVER
# is "pipewire".
#   soundmixer.sh REELFORGE
set -euo pipefail
DEMO=$1
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in Trim, from its right and bottom edges when negative: its close
# button, its volume button, and the top of the volume icon's outer wave,
# which the sound-on icon has and the sound-off one lacks ("X Y WIDTH
# HEIGHT").
TRIM_CLOSE="-20 20"
TRIM_VOLUME="-292 -32"
TRIM_VOLUME_WAVE_BOX="-290 -38 6 3"
# The volume popup's sound-on switch, from its left and bottom edges.
POPUP_SOUND_ON="22 -24"
# The icon's colour in the light theme.
ICON="48 48 48"
# Where the pointer waits while the icon is read: on no button.
PARK="5 5"
# What the program logs when the user turns the popup's switch on.
SWITCHED_ON="The volume popup's switch turned the sound on"

settings_file() {
    echo "$XDG_CONFIG_HOME/Corvina/Corvina Reelmorph/reelforge.ini"
}

trim_window() {
    xdotool search --onlyvisible --name '^Trim$' 2>/dev/null | head -n1 || true
}

trim_found() {
    [ -n "$(trim_window)" ]
}

trim_gone() {
    [ -z "$(trim_window)" ]
}

trim_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$TRIM" ]
}

# A shown window of the program other than the main window and Trim: the
# volume popup; its id is left in POPUP.
popup_found() {
    local id
    POPUP=
    for id in $(xdotool search --onlyvisible --pid "$DEMO_PID" 2>/dev/null); do
        [ "$id" = "$WINDOW" ] || [ "$id" = "$TRIM" ] || POPUP=$id
    done
    [ -n "$POPUP" ]
}

popup_gone() {
    ! popup_found
}

# "INDEX CORKED MUTED PERCENT" of the program's stream.
stream() {
    sound_stream_of "$DEMO_PID"
}

# The stream is "CORKED MUTED PERCENT", a pattern ("*" for any).
stream_is() { # pattern
    local index rest
    read -r index rest <<<"$(stream)"
    # shellcheck disable=SC2053
    [[ $rest == $1 ]]
}

wait_for_stream() { # pattern, what
    local deadline=$((SECONDS + X11_TIMEOUT))
    until sound_server_serves && stream_is "$1"; do
        [ $SECONDS -lt $deadline ] \
            || fail "$2: the stream is \"$(stream)\" (index corked muted percent), not \"$1\""
        sleep 0.05
    done
}

sound_on_shown() {
    [ "$(WINDOW=$TRIM pixels_like "$TRIM_VOLUME_WAVE_BOX" "$ICON")" -gt 0 ]
}

sound_off_shown() {
    [ "$(WINDOW=$TRIM pixels_like "$TRIM_VOLUME_WAVE_BOX" "$ICON")" -eq 0 ]
}

# Starts the program, adds the clip and opens Trim, whose preview makes the
# program's stream, paused, at the level given.
open_trim() { # percent
    start_program
    wait_until "the main window to be active" activate_main_window
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    click_at "$CARD_TRIM"
    wait_until "the Trim editor" trim_found
    TRIM=$(trim_window)
    wait_until "Trim to be active" trim_active
    wait_for_stream "true false $1" "Trim opened"
}

# Space plays the preview: the stream runs.
play() {
    xdotool key space
    wait_for_stream "false false $1" "Trim playing"
}

scenario() {
    use_private_home
    CLIP=$WORK_DIR/clip.mp4
    # Longer than two waits, so that the preview still plays whenever a step
    # looks at it.
    make_clip "$CLIP" $((2 * X11_TIMEOUT))

    step "1. Trim plays the clip as a stream of the program's in the sound server"
    open_trim 100
    play 100
    xdotool mousemove $PARK
    wait_until "the volume button to show the sound on" sound_on_shown

    step "2. the mixer sets the stream to 30% and mutes it: the volume button shows the sound off"
    local index
    read -r index _ <<<"$(stream)"
    pactl set-sink-input-volume "$index" 30% || fail "pactl could not set the volume"
    pactl set-sink-input-mute "$index" 1 || fail "pactl could not mute the stream"
    wait_for_stream "* true 30" "the mixer's change"
    wait_until "the volume button to show the sound off" sound_off_shown

    step "3. the volume popup's sound-on switch brings the sound back at 30%"
    WINDOW=$TRIM click_at "$TRIM_VOLUME"
    wait_until "the volume popup" popup_found
    WINDOW=$POPUP click_at "$POPUP_SOUND_ON"
    wait_until "the popup's switch to take the click" logged "$SWITCHED_ON"
    wait_for_stream "* false 30" "the sound switched on in the popup"
    xdotool mousemove $PARK
    wait_until "the volume button to show the sound on" sound_on_shown

    step "4. Trim closed, its stream leaves; SIGTERM ends the program with 0 and 30% is kept"
    xdotool key Escape
    wait_until "the volume popup to close" popup_gone
    WINDOW=$TRIM click_at "$TRIM_CLOSE"
    wait_until "Trim to close" trim_gone
    wait_until "the preview's stream to leave the sound server" no_sound_stream
    terminate_demo
    local volume
    volume=$(sed -n 's/^lastVolume=//p' "$(settings_file)")
    echo "lastVolume $volume"
    awk -v v="${volume:-x}" 'BEGIN { exit !(v ~ /^[0-9.]+$/ && v > 0.29 && v < 0.31) }' \
        || fail "the settings keep lastVolume \"$volume\", not 0.3"

    step "5. started again, Trim's preview begins at 30%; SIGTERM while it plays ends the program with 0"
    open_trim 30
    play 30
    terminate_demo
    logged "Left the sound server" || fail "the program ended without leaving the sound server"
    logged "App is finished normally." || fail "the program ended without its normal end"
}

require_tools ffmpeg python3
run_scenario scenario
