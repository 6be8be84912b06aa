#!/usr/bin/env bash
# A close asked from outside the program while an editor is open ends it:
# with Trim playing, Trim paused, Watermark or Subtitles open over the main
# window, a task bar's close of the main window (_NET_CLOSE_WINDOW, which
# openbox turns into WM_DELETE_WINDOW), a window manager's WM_DELETE_WINDOW
# sent straight to it, or a click on its own close button, ends the program
# with status 0 and its normal end, every time. With the modal Settings
# open instead, the close is refused and the log says why; once Settings
# is closed, the next close ends the program. Each case starts the program
# afresh. The server is PulseAudio, or PipeWire with WirePlumber when
# X11_SOUND_SERVER is "pipewire".
#   outsideclose.sh REELFORGE DESKTOPPROBE CASE...
# A CASE is WINDOW:HOW, WINDOW one of trim-playing, trim-paused, watermark,
# subtitles, settings and HOW one of taskbar, wmdelete, button.
set -euo pipefail
DEMO=$1
PROBE=$2
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
SCENARIO_ARGS=("$@")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

CASES=("${@:3}")

# Places in the main window, in its logical pixels, from its right edge
# when negative: its close and Settings buttons and the first card's
# Subtitles and Watermark buttons (right of Trim's, CARD_TRIM).
CLOSE_BUTTON="-20 20"
SETTINGS_BUTTON="-160 20"
CARD_SUBTITLES="358 303"
CARD_WATERMARK="593 303"

# The program's window of that title, an editor or Settings; its id is left
# in EDITOR.
editor_found() { # title
    EDITOR=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$EDITOR" ]
}

editor_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$EDITOR" ]
}

# "INDEX CORKED MUTED PERCENT" of the program's stream matches the pattern.
stream_is() { # pattern
    local index rest
    read -r index rest <<<"$(sound_stream_of "$DEMO_PID")"
    # shellcheck disable=SC2053
    [[ $rest == $1 ]]
}

editor_gone() { # title
    ! editor_found "$1"
}

open_editor() { # editor
    local place title
    case "$1" in
    trim-*) place=$CARD_TRIM title=Trim ;;
    watermark) place=$CARD_WATERMARK title="Add watermark" ;;
    subtitles) place=$CARD_SUBTITLES title="Add subtitles" ;;
    settings) place=$SETTINGS_BUTTON title=Settings ;;
    *) fail "no editor $1" ;;
    esac
    click_at "$place"
    wait_until "the window \"$title\"" editor_found "$title"
    wait_until "\"$title\" to be active" editor_active
    [ "$1" = settings ] && return 0
    # Its preview has made the program's stream, paused.
    wait_until "the preview's stream" stream_is "true false *"
    if [ "$1" = trim-playing ]; then
        xdotool key space
        wait_until "the preview to play" stream_is "false false *"
    fi
}

close_main_window() { # how
    case "$1" in
    taskbar) "$PROBE" close "$WINDOW" || fail "desktopprobe could not ask for the close" ;;
    wmdelete) "$PROBE" delete "$WINDOW" || fail "desktopprobe could not send the close" ;;
    button) click_at "$CLOSE_BUTTON" ;;
    *) fail "no way to close: $1" ;;
    esac
}

close_case() { # editor:how
    local editor=${1%%:*} how=${1#*:}
    step "$editor open, the main window closed by $how: the program ends with 0"
    start_program
    wait_until "the main window to be active" activate_main_window
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    open_editor "$editor"
    close_main_window "$how"
    if [ "$editor" = settings ]; then
        # The modal dialog blocks the main window: the close is refused.
        wait_until "the refused close to be logged" logged "refused: the modal"
        demo_running || fail "the program ended with the modal Settings open"
        xdotool key Escape
        wait_until "Settings to close" editor_gone Settings
        close_main_window "$how"
    fi
    expect_clean_exit
    logged "App is finished normally." || fail "the program ended without its normal end"
}

scenario() {
    [ ${#CASES[@]} -gt 0 ] || fail "no case given"
    use_private_home
    CLIP=$WORK_DIR/clip.mp4
    # Longer than two waits, so that the preview still plays when the close
    # comes.
    make_clip "$CLIP" $((2 * X11_TIMEOUT))
    local one
    for one in "${CASES[@]}"; do
        close_case "$one"
    done
}

require_tools ffmpeg python3
run_scenario scenario
