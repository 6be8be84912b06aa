#!/usr/bin/env bash
# A user with default settings adds a video and an audio file and presses
# Convert: the video is written as "in.mp4", in lower case; the audio file,
# which has no output format yet, is not started: its card's Convert is
# disabled and its format cell reads "Choose format", so nothing fails
# unexplained. Given MP4 in its output settings, where it has no size to
# choose, it is written as sound alone, and the history records an mp4
# without a frame size.
#   mixedbatch.sh REELFORGE
set -euo pipefail
DEMO=$1
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the window, in its logical pixels: from its left edge, or from
# its right edge when negative.
# The first card's Convert button, and its box as "X Y WIDTH HEIGHT"; the
# second card's lies one card pitch lower.
CARD_CONVERT="-146 234"
CARD_CONVERT_BOX="-240 215 180 40"
CARD_PITCH=206
# The Convert button's accent colour, enabled.
ACCENT="224 101 123"
# The first card's output settings button, and the window's close button.
CARD_SETTINGS="-137 171"
CLOSE_BUTTON="-20 20"
# Places in the output settings, from their window's corner: the format box
# and its MP4 row, the size box and its 1280x720 row, Save; the text "MP4"
# in the format box and in its popup's first row, as "X Y WIDTH HEIGHT".
DIALOG_FORMAT="310 95"
DIALOG_FORMAT_MP4="310 142"
DIALOG_SIZE="310 155"
DIALOG_SIZE_1280="310 286"
DIALOG_SAVE="360 329"
DIALOG_FORMAT_TEXT_BOX="168 89 28 12"
DIALOG_MP4_ROW_TEXT_BOX="170 136 28 12"
# Dark text, as the light theme draws it.
TEXT="40 40 40"

# "X Y" or "X Y W H" moved down by the given number of card pitches.
card_place() {
    local x y rest
    read -r x y rest <<<"$1"
    echo "$x $((y + $2 * CARD_PITCH)) $rest"
}

convert_enabled() { # card
    [ "$(pixels_like "$(card_place "$CARD_CONVERT_BOX" "$1")" "$ACCENT")" -gt 50 ]
}

# The Convert button's caption, dark or light, in whatever state.
convert_shown() { # card
    local box
    box=$(card_place "$CARD_CONVERT_BOX" "$1")
    [ "$(pixels_like "$box" "$ACCENT")" -gt 50 ] || [ "$(pixels_like "$box" "235 235 235")" -gt 50 ]
}

convert_disabled() { # card
    local box
    box=$(card_place "$CARD_CONVERT_BOX" "$1")
    [ "$(pixels_like "$box" "$ACCENT")" -le 50 ] && [ "$(pixels_like "$box" "235 235 235")" -gt 50 ]
}

# The output settings' own window, found by its title.
dialog_window() {
    xdotool search --all --onlyvisible --pid "$DEMO_PID" --name "^Output video file settings" \
        2>/dev/null | head -n1 || true
}
dialog_shown() { [ -n "$(dialog_window)" ]; }
dialog_gone() { [ -z "$(dialog_window)" ]; }

# The main window's helpers, for places in the output settings.
in_dialog() {
    WINDOW=$(dialog_window) "$@"
}

text_in_dialog() { # box
    [ "$(in_dialog pixels_like "$1" "$TEXT")" -gt 10 ]
}

no_text_in_dialog() { # box
    [ "$(in_dialog pixels_like "$1" "$TEXT")" -eq 0 ]
}

readable_media() {
    [ -f "$1" ] && ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" >/dev/null 2>&1
}

scenario() {
    export QT_QPA_PLATFORM=xcb
    export HOME=$WORK_DIR/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache XDG_RUNTIME_DIR=$HOME/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    CLIP_DIR=$WORK_DIR/clips
    mkdir -p "$CLIP_DIR"
    make_clip "$CLIP_DIR/in.mkv"
    ffmpeg -nostdin -v error -f lavfi -i sine=frequency=660:sample_rate=44100 -t 3 \
        -c:a libmp3lame "$CLIP_DIR/tone.mp3" || fail "ffmpeg could not make the audio file"

    step "1. the program shows its main window"
    start_program
    echo "main window $WINDOW at $(geometry "$WINDOW"), scale $RATIO"

    step "2. with default settings, a video and an audio file are added"
    add_file "$CLIP_DIR/in.mkv" 0
    add_file "$CLIP_DIR/tone.mp3" 1
    wait_until "the video's Convert" convert_enabled 0
    wait_until "the audio file's card" convert_shown 1
    # Without an output format the audio file's Convert is not offered: once
    # the card has faded into its state, its Convert shows disabled.
    wait_until "the audio file's Convert, disabled" convert_disabled 1

    step "3. Convert writes in.mp4; the audio file is not started"
    click_at "$CARD_CONVERT"
    click_at "$(card_place "$CARD_CONVERT" 1)"
    wait_until "in.mp4 beside the video" readable_media "$CLIP_DIR/in.mp4"
    # The file is whole before the worker reports it done.
    wait_until "the video converted" count_logged "Converted:" 1
    [ -e "$CLIP_DIR/in.MP4" ] && fail "an upper-case in.MP4 was written"
    logged "Not converted:" && fail "the audio file was sent and refused"
    ls "$CLIP_DIR"
    [ "$(find "$CLIP_DIR" -name 'tone*' | wc -l)" -eq 1 ] || fail "an output of the audio file appeared"
    convert_enabled 1 && fail "the audio file's Convert became enabled"

    step "4. given MP4 in its output settings, the audio file is written as sound alone"
    click_at "$(card_place "$CARD_SETTINGS" 1)"
    wait_until "the output settings" dialog_shown
    in_dialog click_at "$DIALOG_FORMAT"
    wait_until "the formats" text_in_dialog "$DIALOG_MP4_ROW_TEXT_BOX"
    in_dialog click_at "$DIALOG_FORMAT_MP4"
    wait_until "the formats to close" no_text_in_dialog "$DIALOG_MP4_ROW_TEXT_BOX"
    wait_until "MP4 chosen" text_in_dialog "$DIALOG_FORMAT_TEXT_BOX"
    # Without a picture there is no size to choose: the box takes no click.
    in_dialog click_at "$DIALOG_SIZE"
    in_dialog click_at "$DIALOG_SIZE_1280"
    in_dialog click_at "$DIALOG_SAVE"
    wait_until "the output settings to close" dialog_gone
    wait_until "the audio file's Convert" convert_enabled 1
    click_at "$(card_place "$CARD_CONVERT" 1)"
    wait_until "tone.mp4 beside the audio file" readable_media "$CLIP_DIR/tone.mp4"
    # Closed before the report, the window would ask whether to stop it.
    wait_until "the audio file converted" count_logged "Converted:" 2
    local streams
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$CLIP_DIR/tone.mp4")
    [ "$streams" = audio ] || fail "tone.mp4 holds $(echo "$streams" | tr '\n' ' ')"

    step "5. after the window is closed the history records an mp4 without a frame size"
    close_program
    local history
    history=$(history_file)
    "$PYTHON" - "$history" <<'PY' || fail "the history records the audio file's output wrongly"
import json, sys
records = [r for r in json.load(open(sys.argv[1])) if r["SourcePath"].endswith("tone.mp3")]
target = records[0]["TargetCodecInfo"] if len(records) == 1 else {}
print("history of tone.mp3:", target)
sys.exit(0 if target.get("Format") == "mp4" and min(target["Width"], target["Height"]) <= 0 else 1)
PY
    return 0
}

require_tools ffmpeg ffprobe python3
run_scenario scenario
