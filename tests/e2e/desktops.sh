#!/usr/bin/env bash
# The program's windows work on each common desktop: a window manager with
# or without a compositing manager. Beside the main window lies a plain
# window of another program, under its left edge, that counts the presses
# it gets. At start, after maximise and restore, after minimise and
# restore, and after a move, of the main window and of the Trim editor over
# it:
# - Add file opens the file chooser;
# - a click 20 pixels outside the main window's edge, or Trim's, reaches
#   the window below it: a shadow never takes a click;
# - each shadow lies directly below its window in the stacking order, and a
#   click on the main window leaves Trim's with Trim.
# Where the compositing manager is a program of its own, stopping it while
# Trim is open leaves nothing opaque around Trim, and starting it again
# brings the shadows back.
#   desktops.sh DESKTOP REELFORGE DESKTOPPROBE
# DESKTOP is one of the rows of start_desktop below.
set -euo pipefail
SCENARIO_ARGS=("$@")
DESKTOP=$1
DEMO=$2
PROBE=$3
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the main window, in its logical pixels: from its left edge, or
# from its right edge when negative. CAPTION is an empty stretch of the
# title bar.
CAPTION="400 20"
MINIMIZE_BUTTON="-100 20"
MAXIMIZE_BUTTON="-60 20"
# Places in Trim, in its logical pixels.
TRIM_MINIMIZE="-100 20"
TRIM_CLOSE="-20 20"

# The desktops: a window manager, and the compositing manager beside it
# when it is a program of its own (COMPOSITOR is then its command line).
start_desktop() {
    COMPOSITOR=()
    case "$DESKTOP" in
    openbox) start_wm ;;
    openbox-xcompmgr)
        start_wm
        COMPOSITOR=(xcompmgr)
        start_compositor
        ;;
    openbox-picom)
        start_wm
        COMPOSITOR=(picom --backend xrender --config /dev/null)
        start_compositor
        ;;
    xfwm4) start_session_wm xfwm4 --compositor=on ;;
    mutter) start_session_wm mutter --x11 --replace ;;
    *) fail "no such desktop: $DESKTOP" ;;
    esac
    HAS_COMPOSITOR=0
    compositor_running && HAS_COMPOSITOR=1
    echo "desktop $DESKTOP, compositing manager: $HAS_COMPOSITOR"
}

compositor_running() {
    "$PROBE" compositor
}

compositor_stopped() {
    ! "$PROBE" compositor
}

start_compositor() {
    "${COMPOSITOR[@]}" >>"$WORK_DIR/compositor.log" 2>&1 &
    COMPOSITOR_PID=$!
    wait_until "the compositing manager" compositor_running
}

stop_compositor() {
    kill "$COMPOSITOR_PID"
    wait "$COMPOSITOR_PID" 2>/dev/null || true
    wait_until "the compositing manager to stop" compositor_stopped
}

# A window manager of a desktop session: it gets a session bus of its own,
# which the program never sees.
start_session_wm() {
    local bus=$WORK_DIR/wm-bus
    mkdir -p "$WORK_DIR/wm-home"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" \
        >"$WORK_DIR/dbus.log" 2>&1 &
    wait_until "the window manager's session bus" test -S "$bus"
    # As start_wm: a freshly started X server under load can refuse the
    # first connection.
    local attempt
    for attempt in 1 2 3; do
        env DBUS_SESSION_BUS_ADDRESS="unix:path=$bus" HOME="$WORK_DIR/wm-home" \
            XDG_CONFIG_HOME="$WORK_DIR/wm-home/.config" "$@" >"$WORK_DIR/wm.log" 2>&1 &
        WM_PID=$!
        wait_until "the window manager" wm_settled
        kill -0 "$WM_PID" 2>/dev/null && break
        grep -q "cannot open display" "$WORK_DIR/wm.log" \
            || fail "$1 ended: $(cat "$WORK_DIR/wm.log")"
        [ "$attempt" -lt 3 ] || exit "$DisplayLost"
        echo "== $1 could not open $DISPLAY; again"
    done
    # A compositing window manager owns the selection once it paints.
    wait_until "$1's compositing manager" compositor_running
}

# The root window's children, bottom first, as desktopprobe prints them.
stack_lines() {
    "$PROBE" stack
}

# The line of the top-level window (a frame, or the window itself) that
# holds the window, and of the one directly below it.
frame_line() {
    stack_lines | awk -v c="$1" '$8 == c { print; exit }'
}

line_below_frame() {
    stack_lines | awk -v c="$1" '$8 == c { print previous; exit } { previous = $0 }'
}

mapped_shadows() {
    stack_lines | awk '$2 == 1 && $3 == 1 && $9 == "KelCustomShadowWindow"' | wc -l
}

no_mapped_shadow() {
    [ "$(mapped_shadows)" -eq 0 ]
}

# With a compositing manager the window's shadow, mapped, unmanaged and
# larger than the frame on every side, lies directly below its frame;
# without one there is no shadow.
shadow_by() { # window
    if [ "$HAS_COMPOSITOR" -eq 0 ]; then
        no_mapped_shadow
        return
    fi
    local frame below
    frame=$(frame_line "$1")
    below=$(line_below_frame "$1")
    [ -n "$frame" ] && [ -n "$below" ] || return 1
    local fx fy fw fh
    read -r _ _ _ fx fy fw fh _ <<<"$frame"
    local id override mapped sx sy sw sh _client name
    read -r id override mapped sx sy sw sh _client name <<<"$below"
    [ "$override" = 1 ] && [ "$mapped" = 1 ] && [ "$name" = KelCustomShadowWindow ] \
        && [ "$sx" -lt "$fx" ] && [ "$sy" -lt "$fy" ] \
        && [ $((sx + sw)) -gt $((fx + fw)) ] && [ $((sy + sh)) -gt $((fy + fh)) ]
}

check_shadow_by() { # window, what
    local deadline=$((SECONDS + X11_TIMEOUT))
    until shadow_by "$1"; do
        [ $SECONDS -lt $deadline ] || fail "$2's shadow is not directly below it"
        sleep 0.05
    done
}

presses() {
    grep -c '^press' "$COUNTER_LOG" || true
}

presses_above() {
    [ "$(presses)" -gt "$1" ]
}

# The frame of the main window lies above the other program's.
main_above_counter() {
    stack_lines | awk -v main="$WINDOW" -v counter="$COUNTER" '
        $8 == counter { seen = 1 } $8 == main { found = seen } END { exit !found }'
}

# Clicks the main window's empty place, which every window manager here
# answers by focusing and raising it.
raise_main_window() {
    click_at "$EMPTY_PLACE"
    wait_until "the main window to be active" main_window_active
    wait_until "the main window above the other program" main_above_counter
}

# A click 20 pixels left of the main window's edge, beside the middle of
# the other program's window, counts there. The other program rises with
# it; a click on the main window puts it back below.
check_click_beside_main() {
    local before x y w h cx cy cw ch
    before=$(presses)
    read -r x y w h <<<"$(geometry "$WINDOW")"
    read -r cx cy cw ch <<<"$(geometry "$COUNTER")"
    xdotool mousemove $((x - 20)) $((cy + ch / 2)) click 1
    wait_until "the other program to get the click beside the main window" \
        presses_above "$before"
    raise_main_window
}

# A click 20 pixels left of Trim's edge, level with the empty place of the
# main window, reaches the main window, which takes the focus.
check_click_beside_trim() {
    local x y w h empty_x empty_y
    read -r x y w h <<<"$(geometry "$TRIM")"
    read -r empty_x empty_y <<<"$(screen_at "$EMPTY_PLACE")"
    [ "$empty_y" -gt "$y" ] && [ "$empty_y" -lt $((y + h)) ] \
        || fail "the main window's empty place is not level with Trim"
    xdotool mousemove $((x - 20)) "$empty_y" click 1
    wait_until "the main window to get the click beside Trim" main_window_active
}

check_add_file_opens_chooser() {
    wait_until "the main window to be active" activate_main_window
    click_at "$ADD_FILE"
    wait_until "the file chooser" chooser_active
    xdotool key Escape
    wait_until "the file chooser to close" chooser_gone
}

check_main_window() { # when
    echo "   $1: main window at $(geometry "$WINDOW")"
    check_add_file_opens_chooser
    check_click_beside_main
    check_shadow_by "$WINDOW" "the main window"
}

window_shown() {
    ! minimized "$1" && xwininfo -id "$1" | grep -q 'IsViewable'
}

minimize_allowed() { # window
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MINIMIZE
}

# As a task bar restores a window: it asks for it to be made active.
restore() { # window
    xdotool windowactivate "$1" 2>/dev/null || true
    wait_until "window $1 to be shown again" window_shown "$1"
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

check_trim() { # when
    echo "   $1: Trim at $(geometry "$TRIM")"
    check_shadow_by "$TRIM" "Trim"
    check_click_beside_trim
    # The click raised the main window; Trim stays above it, shadow and all.
    check_shadow_by "$TRIM" "Trim"
    check_shadow_by "$WINDOW" "the main window"
    check_click_beside_main
}

# Pixels of the black a clear pixel shows without a compositing manager, in
# the band 4 to 24 pixels around Trim.
black_around_trim() {
    local x y w h
    read -r x y w h <<<"$(geometry "$TRIM")"
    "$PYTHON" - "$FRAMEBUFFER_DIR" "$X11_FB_DIR/Xvfb_screen0" "$x" "$y" "$w" "$h" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import framebuffer
x, y, w, h = (int(v) for v in sys.argv[3:7])
screen = framebuffer.load(sys.argv[2])
black = 0
for bx, by, bw, bh in ((x - 24, y - 24, w + 48, 20), (x - 24, y + h + 4, w + 48, 20),
                       (x - 24, y, 20, h), (x + w + 4, y, 20, h)):
    for row in framebuffer.rgb_rows(screen, bx, by, bw, bh):
        black += sum(1 for pixel in row if max(pixel) < 8)
print(black)
PY
}

nothing_black_around_trim() {
    [ "$(black_around_trim)" -lt 20 ]
}

screenshot() { # name
    [ -n "${REEL_SCENARIO_SHOTS:-}" ] || return 0
    mkdir -p "$REEL_SCENARIO_SHOTS"
    "$PYTHON" "$FRAMEBUFFER_DIR/framebuffer.py" png "$X11_FB_DIR/Xvfb_screen0" \
        "$REEL_SCENARIO_SHOTS/$DESKTOP-${REEL_SCENARIO_THEME:-default}-$1.png"
}

# A failure shows the stacking order, and the screen where pictures are
# asked for.
eval "scenario_$(declare -f fail)"
fail() {
    screenshot failure 2>/dev/null || true
    echo "the stacking order, bottom first:" >&2
    stack_lines >&2 2>/dev/null || true
    if [ -s "${COUNTER_LOG:-}" ]; then
        echo "the other program:" >&2
        tail -n 40 "$COUNTER_LOG" >&2
    fi
    scenario_fail "$@"
}

scenario() {
    use_private_home
    CLIP=$WORK_DIR/clip.mp4
    make_clip "$CLIP"

    # The pictures of REEL_SCENARIO_SHOTS in the theme of REEL_SCENARIO_THEME
    # ("DarkStyle" or "LightStyle"), when given.
    if [ -n "${REEL_SCENARIO_THEME:-}" ]; then
        mkdir -p "$XDG_CONFIG_HOME/Corvina/Corvina Reelmorph"
        printf '[General]\nlastStyleId=%s\n' "$REEL_SCENARIO_THEME" \
            >"$XDG_CONFIG_HOME/Corvina/Corvina Reelmorph/reelforge.ini"
    fi
    start_program
    wait_until "the main window to be active" activate_main_window

    # The other program, under the main window's left edge: mapped after
    # it, clicked, then put below it by a click on the main window.
    local x y w h
    read -r x y w h <<<"$(geometry "$WINDOW")"
    COUNTER_LOG=$WORK_DIR/counter.log
    "$PROBE" counter $((x - 120)) $((y + 120)) 240 240 >"$COUNTER_LOG" 2>&1 &
    wait_until "the other program's window" grep -q '^ready' "$COUNTER_LOG"
    COUNTER=$(awk '/^ready/ { print $2 }' "$COUNTER_LOG")
    wait_until "the other program's window to be shown" window_shown "$COUNTER"
    xdotool mousemove $((x - 60)) $((y + 240)) click 1
    wait_until "the other program to get a click" presses_above 0
    raise_main_window

    step "1. at start"
    check_main_window "at start"
    screenshot start

    step "2. after maximise and restore"
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be maximised" maximized "$WINDOW"
    wait_until "no shadow while maximised" no_mapped_shadow
    # Restored by the same place: the restore button takes the maximise
    # button's place.
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be restored" not_maximized "$WINDOW"
    check_main_window "after maximise and restore"

    step "3. after minimise and restore"
    click_at "$MINIMIZE_BUTTON"
    wait_until "the main window to be minimised" minimized "$WINDOW"
    wait_until "no shadow while minimised" no_mapped_shadow
    restore "$WINDOW"
    check_main_window "after minimise and restore"

    step "4. after a move by the title bar"
    local px py moves
    read -r px py <<<"$(screen_at "$CAPTION")"
    moves=$(grep -c "System move started" "$DEMO_LOG" || true)
    xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 6)) "$py"
    wait_until "the move to start" count_logged "System move started" $((moves + 1))
    # The window manager moves the window from where the move began.
    read -r x y w h <<<"$(geometry "$WINDOW")"
    drag_until_geometry "$WINDOW" $((px + 66)) $((py + 40)) "$((x + 60)) $((y + 40)) $w $h"
    xdotool mouseup 1
    wait_until "the move to end" count_logged "System move finished" $((moves + 1))
    check_main_window "after a move"

    step "5. Trim over the main window"
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    screenshot card
    click_at "$CARD_TRIM"
    wait_until "the Trim editor" trim_found
    TRIM=$(trim_window)
    check_trim "at start"
    screenshot trim

    # mutter minimises a dialog only with its window.
    if minimize_allowed "$TRIM"; then
        step "6. Trim after minimise and restore"
        WINDOW=$TRIM click_at "$TRIM_MINIMIZE"
        wait_until "Trim to be minimised" minimized "$TRIM"
        restore "$TRIM"
        # Some window managers minimise the main window with it.
        window_shown "$WINDOW" || restore "$WINDOW"
        screenshot trim-restored
        check_trim "after minimise and restore"
    fi

    step "7. Trim after the main window's minimise and restore"
    click_at "$MINIMIZE_BUTTON"
    wait_until "the main window to be minimised" minimized "$WINDOW"
    restore "$WINDOW"
    window_shown "$TRIM" || restore "$TRIM"
    check_trim "after the main window's minimise and restore"

    step "8. the main window after maximise and restore, Trim over it"
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be maximised" maximized "$WINDOW"
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be restored" not_maximized "$WINDOW"
    check_trim "after the main window's maximise and restore"

    if [ ${#COMPOSITOR[@]} -gt 0 ]; then
        step "9. the compositing manager stops and starts again, Trim open"
        stop_compositor
        HAS_COMPOSITOR=0
        wait_until "the shadows to go" no_mapped_shadow
        wait_until "nothing black around Trim" nothing_black_around_trim
        screenshot nocompositor
        start_compositor
        HAS_COMPOSITOR=1
        check_shadow_by "$TRIM" "Trim"
        check_shadow_by "$WINDOW" "the main window"
    fi

    step "10. Trim takes a click: its close button closes it"
    xdotool windowactivate "$TRIM" 2>/dev/null || true
    WINDOW=$TRIM click_at "$TRIM_CLOSE"
    wait_until "Trim to close" trim_gone
    check_main_window "with Trim closed"
}

require_tools ffmpeg python3 xwininfo dbus-daemon xcompmgr picom xfwm4 mutter
X11_START_DESKTOP=start_desktop
# Wide enough that the other program's window fits left of the main window.
X11_SCREEN=1920x1080x24
run_scenario scenario
