#!/usr/bin/env bash
# The program's windows work on each common desktop: a window manager with
# or without a compositing manager. Beside the main window lies a plain
# white window of another program, under its left edge, that counts the
# presses it gets. At start, after maximise and restore, after minimise and
# restore, and after a move, of the main window and of the Trim editor over
# it:
# - Add file opens the file chooser;
# - a click just outside the main window's content, or Trim's, reaches the
#   window below it, and one just inside reaches the program: the shadow's
#   margin, which _GTK_FRAME_EXTENTS names, never takes a click;
# - with a compositing manager the shadow darkens the other program's window
#   beside the content; raised above, that window shows nothing of ours;
# - left alone, the program costs nothing and restacks nothing.
# A maximise the window manager refuses leaves the title bar and the shadow
# as they were. Where the compositing manager is a program of its own,
# stopping it while Trim is open leaves nothing black around Trim and no
# window moved, and starting it again brings the shadows back.
# A window closed maximised starts maximised, and its restore button brings
# back the content it had, with its margin and shadow; started again, it is
# normal with that content. So does a window maximised by the window
# manager alone, as a task bar or its own key asks it to, and a window that
# is only hidden when closed and shown again, a window maximised by a task
# bar while another program's window is active, one a pager maximises one
# way only, and one KWin tiles below its minimum, by its own action or at
# the end of a move to the screen's edge. The program runs under a sound
# server of the scenario's own: Trim's preview is a stream of the program's
# there while Trim is open, and every end of the program, by its window's
# close button or by SIGTERM, is with status 0.
#   desktops.sh DESKTOP PART REELFORGE DESKTOPPROBE
# DESKTOP is one of the rows of start_desktop below; PART is "main" (the
# main window alone, steps 1 to 4), "trim" (Trim over it, steps 5 to 11),
# "restart" (the main window closed maximised, steps 12 to 14),
# "trimrestart" (Trim closed maximised, three times, then across a restart,
# steps 15 to 16), "wmreplace" (xfwm4 replaced without its compositor and
# again with it, steps 17 to 19), "wmmax" (the main window maximised by the
# window manager, both ways and vertically only, steps 20 to 23),
# "maintenance" (the maintenance window closed maximised and opened again,
# steps 24 to 26), "wminactive" (the main window maximised by a task bar
# while inactive, steps 27 to 28), "kwintile" (the main window tiled by
# KWin, steps 29 to 31), "droptop" (the main window let go near the
# screen's top, then maximised and restored by a task bar, step 32),
# "smallscreen" (a move on a 1366x768 screen, closed and started again,
# step 33) or "earlymax" (maximised and restored by a task bar as soon as
# it shows, step 34), each on a desktop of its own, so that each stays
# short on a busy machine.
set -euo pipefail
SCENARIO_ARGS=("$@")
DESKTOP=$1
PART=$2
DEMO=$3
PROBE=$4
case "$PART" in
main | trim | restart | wmmax | trimrestart | maintenance | wmreplace | wminactive | kwintile) ;;
droptop | smallscreen | earlymax) ;;
*)
    echo "desktops.sh: PART is main, trim, restart, wmmax, trimrestart, maintenance, wmreplace," \
        "wminactive, kwintile, droptop, smallscreen or earlymax, not \"$PART\"" >&2
    exit 2
    ;;
esac
SCENARIO_SCRIPT=$(readlink -f "$0")
SCENARIO_DIR=$(dirname "$SCENARIO_SCRIPT")
source "$SCENARIO_DIR/../kelkit/x11/x11lib.sh"
source "$SCENARIO_DIR/e2elib.sh"

# Places in the main window's content, in its logical pixels: from its left
# edge, or from its right edge when negative. CAPTION is an empty stretch
# of the title bar.
CAPTION="400 20"
MINIMIZE_BUTTON="-100 20"
MAXIMIZE_BUTTON="-60 20"
CLOSE_BUTTON="-20 20"
# Places in Trim, in its logical pixels.
TRIM_MINIMIZE="-100 20"
TRIM_MAXIMIZE="-60 20"
TRIM_CLOSE="-20 20"
# The window-button box around a place, as "X Y WIDTH HEIGHT" from it.
BUTTON_BOX="-12 -12 24 24"
# Where the pointer waits while pictures are compared: on no window.
PARK="1880 1040"
# At most this share of a core, in percent, while the program is idle: the
# repaint that follows the last click counts, a loop does not fit.
IDLE_CPU_PERCENT=10
IDLE_SECONDS=5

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
    xfwm4) start_session_wm composited xfwm4 --compositor=on ;;
    mutter) start_session_wm composited mutter --x11 --replace ;;
    metacity-compositor) start_session_wm composited metacity --compositor=xrender ;;
    metacity) start_session_wm plain metacity --compositor=none ;;
    kwin) start_session_wm composited kwin_x11 --replace ;;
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

# A window manager of a desktop session, composited or plain: it gets a
# session bus and settings of its own, which the program never sees.
start_session_wm() {
    local kind=$1
    shift
    SESSION_WM=("$@")
    local bus=$WORK_DIR/wm-bus
    mkdir -p "$WORK_DIR/wm-home"
    if [ ! -S "$bus" ]; then
        dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" \
            >"$WORK_DIR/dbus.log" 2>&1 &
        wait_until "the window manager's session bus" test -S "$bus"
    fi
    # As start_wm: a freshly started X server under load can refuse the
    # first connection.
    local attempt
    for attempt in 1 2 3; do
        env DBUS_SESSION_BUS_ADDRESS="unix:path=$bus" HOME="$WORK_DIR/wm-home" \
            XDG_CONFIG_HOME="$WORK_DIR/wm-home/.config" GSETTINGS_BACKEND=memory \
            "$@" >>"$WORK_DIR/wm.log" 2>&1 &
        WM_PID=$!
        wait_until "the window manager" wm_settled
        kill -0 "$WM_PID" 2>/dev/null && break
        grep -qiE "(cannot|unable to|could not|failed to) (open|connect to) (the )?(x11 |x )?display" \
            "$WORK_DIR/wm.log" \
            || fail "$1 ended: $(cat "$WORK_DIR/wm.log")"
        [ "$attempt" -lt 3 ] || exit "$DisplayLost"
        echo "== $1 could not open $DISPLAY; again"
    done
    # mutter and metacity turn the X server's key repeat on as they start.
    "$PROBE" norepeat || fail "the X server repeats held keys"
    # A compositing window manager owns the selection once it paints.
    if [ "$kind" = composited ]; then
        wait_until "$1's compositing manager" compositor_running
    fi
}

# The window by which the running window manager names itself.
supporting_wm() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{ print $NF }'
}

wm_replaced() { # the former window manager's window
    local now
    now=$(supporting_wm)
    [ -n "$now" ] && [ "$now" != "$1" ]
}

# The root window's children, bottom first, as desktopprobe prints them.
stack_lines() {
    "$PROBE" stack
}

# No client holds the pointer: a move or resize the window manager ran is
# over, and the next click goes where it is sent.
pointer_free() {
    "$PROBE" ungrabbed
}

# The window manager has handled every request the X server took before.
window_manager_caught_up() {
    timeout "$X11_TIMEOUT" "$PROBE" ping "$COUNTER" \
        || fail "the window manager did not answer a request"
}

# The program has handled every event the X server sent it before: an
# activation Qt defers until its window is mapped has been asked for.
program_caught_up() {
    "$PROBE" answered "$WINDOW" || fail "the program did not answer a ping"
}

# "LEFT RIGHT TOP BOTTOM" of the window's _GTK_FRAME_EXTENTS; empty without.
frame_extents() {
    xprop -id "$1" _GTK_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ','
}

# With a compositing manager a window that is neither maximised nor full
# screen has a shadow margin, the same on every side, and names it;
# otherwise it names none.
margin_named() { # window
    local extents left right top bottom
    extents=$(frame_extents "$1")
    if [ "$HAS_COMPOSITOR" -eq 0 ] || maximized "$1"; then
        [ -z "$extents" ]
        return
    fi
    [ -n "$extents" ] || return 1
    read -r left right top bottom <<<"$extents"
    [ "$left" -gt 0 ] && [ "$left" = "$right" ] && [ "$left" = "$top" ] \
        && [ "$left" = "$bottom" ]
}

check_margin() { # window, what
    wait_until "$2's margin to be named as it is" margin_named "$1"
}

# Maximised, without a margin, and placed over the whole work area: the
# window manager is done with it.
fills_work_area() { # window
    local area
    area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d ',' | awk '{ print $1, $2, $3, $4 }')
    # KWin names no work area without panels: the screen is.
    [ -n "$area" ] || area=$(xwininfo -root | awk -F: '/Width/ { w = $2 } /Height/ { h = $2 }
                                                    END { print 0, 0, w + 0, h + 0 }')
    maximized "$1" && [ -z "$(frame_extents "$1")" ] && [ "$(content_geometry "$1")" = "$area" ]
}

content_is() { # window, "X Y WIDTH HEIGHT"
    [ "$(content_geometry "$1")" = "$2" ]
}

wait_for_content() { # window, "X Y WIDTH HEIGHT", what
    local deadline=$((SECONDS + X11_TIMEOUT))
    until content_is "$1" "$2"; do
        [ $SECONDS -lt $deadline ] || fail "$3's content is at $(content_geometry "$1")" \
            "(window $(geometry "$1"), margin $(frame_extents "$1")), not at $2"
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
    wait_until "the pointer to be free" pointer_free
    click_at "$EMPTY_PLACE"
    wait_until "the main window to be active" main_window_active
    wait_until "the main window above the other program" main_above_counter
}

# "X Y WIDTH HEIGHT" of the other program's window on the screen, inside
# the frame its window manager gave it.
counter_geometry() {
    xwininfo -id "$COUNTER" | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /Width/ { w = $2 } /Height/ { h = $2 }
        END { print x + 0, y + 0, w + 0, h + 0 }'
}

# Pixels of a screen box "X Y WIDTH HEIGHT" that are not white: counted
# where they are read, as the waits poll this.
not_white() {
    "$PYTHON" - "$FRAMEBUFFER_DIR" "$X11_FB_DIR/Xvfb_screen0" $1 <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import framebuffer
x, y, w, h = (int(v) for v in sys.argv[3:7])
rows = framebuffer.rgb_rows(framebuffer.load(sys.argv[2]), x, y, w, h)
print(sum(1 for row in rows for pixel in row if min(pixel) < 250))
PY
}

# With a compositing manager the pixel 3 pixels left of the main window's
# content, over the other program's white window, is darkened by the
# shadow; without one it is the other program's white.
shadow_beside_main() {
    local x y w h cx cy cw ch dark
    read -r x y w h <<<"$(content_geometry "$WINDOW")"
    read -r cx cy cw ch <<<"$(counter_geometry)"
    if [ "$SHADOW_SEEN_IN" = picture ]; then
        shadow_drawn "$((x - 3))" "$((cy + ch / 2))"
        return
    fi
    dark=$(not_white "$((x - 3)) $((cy + ch / 2)) 1 1")
    [ "$dark" -eq "$HAS_COMPOSITOR" ]
}

# Where the shadow beside the main window is looked for: on the screen, or
# in the main window's own picture. mutter 43 grows a window restored from
# maximised by the margin it names, and can leave the screen under that
# margin as it was for a long while, though the window has drawn its shadow
# there and reported the damage: its own picture shows the shadow, the
# screen keeps what lay there before, through the window's repaints and
# exposures that follow. Restored from minimised with Trim over it, the
# window fades its shadow in anew, and mutter 43 can keep on the screen one
# of the first frames of that fade, the shadow barely there, though the
# window drew every later frame and each was reported as damage; the window's
# next restack shows the whole shadow. So, on mutter, the check right after a
# maximise and restore, or after the main window's minimise and restore with
# Trim open, reads what the program drew.
SHADOW_SEEN_IN=screen

shadow_seen_after_restore() {
    if [ "$DESKTOP" = mutter ]; then SHADOW_SEEN_IN=picture; fi
}

# The main window's own pixel at a screen point is not clear.
shadow_drawn() { # X Y
    local alpha
    read -r alpha _ <<<"$("$PROBE" drawn "$WINDOW" "$1" "$2")"
    [ "${alpha:-0}" -gt 0 ]
}

# Raised above our windows, the other program's window is white all over:
# nothing of ours is painted over it.
counter_untouched() {
    local cx cy cw ch
    read -r cx cy cw ch <<<"$(counter_geometry)"
    [ "$(not_white "$cx $cy $cw $ch")" -eq 0 ]
}

# With the main window above the other program, a click 12 pixels inside
# its content, past the resize band, reaches it, and a click 3 pixels left
# of its content, beside the middle of the other program's window, counts
# there. The other program rises above both of ours with nothing of them
# over it; the main window is raised again at the end.
check_clicks_at_main_edge() {
    local before x y w h cx cy cw ch
    read -r x y w h <<<"$(content_geometry "$WINDOW")"
    read -r cx cy cw ch <<<"$(counter_geometry)"
    wait_until "the shadow beside the main window" shadow_beside_main
    before=$(presses)
    wait_until "the pointer to be free" pointer_free
    click_screen $((x + 12)) $((cy + ch / 2))
    wait_until "the main window to take the click inside its edge" main_window_active
    click_screen $((x - 3)) $((cy + ch / 2))
    wait_until "the other program to get the click beside the main window" \
        presses_above "$before"
    [ "$(presses)" -eq $((before + 1)) ] \
        || fail "a click inside the main window reached the other program"
    xdotool mousemove $PARK
    wait_until "the other program's window, raised, to show nothing of ours" counter_untouched
    screenshot "${SHOT:-main}-other-above"
    raise_main_window
}

# A click 20 pixels left of Trim's content, level with the empty place of
# the main window, reaches the main window, which takes the focus.
check_click_beside_trim() {
    local x y w h empty_x empty_y
    read -r x y w h <<<"$(content_geometry "$TRIM")"
    read -r empty_x empty_y <<<"$(screen_at "$EMPTY_PLACE")"
    [ "$empty_y" -gt "$y" ] && [ "$empty_y" -lt $((y + h)) ] \
        || fail "the main window's empty place is not level with Trim"
    wait_until "the pointer to be free" pointer_free
    click_screen $((x - 20)) "$empty_y"
    wait_until "the main window to get the click beside Trim" main_window_active
}

check_add_file_opens_chooser() {
    wait_until "the main window to be active" activate_main_window
    wait_until "the pointer to be free" pointer_free
    click_at "$ADD_FILE"
    wait_until "the file chooser" chooser_active
    xdotool key Escape
    wait_until "the file chooser to close" chooser_gone
}

# Left alone for a while, the program sends the X server nothing that
# configures a window, and takes almost no processor time.
check_idle() {
    # After the work of its start: FFmpeg's libraries load once the main
    # window shows.
    wait_until "FFmpeg's libraries to be loaded" logged "FFmpeg loaded in"
    xdotool mousemove $PARK
    local before after configured used
    before=$(awk '{ print $14 + $15 }' "/proc/$DEMO_PID/stat")
    configured=$("$PROBE" idle "$IDLE_SECONDS")
    after=$(awk '{ print $14 + $15 }' "/proc/$DEMO_PID/stat")
    used=$(((after - before) * 100 / $(getconf CLK_TCK)))
    echo "   idle $IDLE_SECONDS s: $configured windows configured, $used/100 s of processor"
    [ "$configured" -eq 0 ] || fail "left idle, windows were configured $configured times"
    [ "$used" -le $((IDLE_SECONDS * IDLE_CPU_PERCENT)) ] \
        || fail "left idle, the program used $used/100 s of processor in $IDLE_SECONDS s"
}

check_main_window() { # when
    echo "   $1: main window's content at $(content_geometry "$WINDOW")"
    check_margin "$WINDOW" "the main window"
    check_add_file_opens_chooser
    check_clicks_at_main_edge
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
    program_caught_up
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
    echo "   $1: Trim's content at $(content_geometry "$TRIM")"
    check_margin "$TRIM" "Trim"
    check_click_beside_trim
    # The click raised the main window; Trim stays above it.
    SHOT=trim check_clicks_at_main_edge
}

# Pixels of the black a clear pixel shows without a compositing manager, in
# the band 4 to 24 pixels around Trim.
black_around_trim() {
    local x y w h
    read -r x y w h <<<"$(content_geometry "$TRIM")"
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

# The pixels of a window button of Trim: "WHITE DIGEST", the count of its
# white pixels and a digest of them all.
trim_button_measure() { # place
    local bx by
    read -r bx by <<<"$(WINDOW=$TRIM screen_at "$1")"
    "$PYTHON" "$FRAMEBUFFER_DIR/framebuffer.py" region "$X11_FB_DIR/Xvfb_screen0" \
        $((bx - 12)) $((by - 12)) 24 24
}

# A digest of the pixels of a window button of Trim.
trim_button_picture() { # place
    trim_button_measure "$1" | awk '{ print $2 }'
}

trim_button_shows() { # place, digest
    [ "$(trim_button_picture "$1")" = "$2" ]
}

# Trim's maximise button: a window manager that grants it maximises Trim
# without a margin, and its restore button brings it back as it was; one
# that refuses it leaves the button and the margin as they were.
check_trim_maximize() {
    local content picture asked
    content=$(content_geometry "$TRIM")
    xdotool mousemove $PARK
    BUTTON_BEFORE=$(trim_button_measure "$TRIM_MAXIMIZE")
    picture=${BUTTON_BEFORE#* }
    screenshot trim-before-maximise
    asked=$(grep -c "Asked the window manager for" "$DEMO_LOG" || true)
    wait_until "the pointer to be free" pointer_free
    WINDOW=$TRIM click_at "$TRIM_MAXIMIZE"
    wait_until "the maximise request" count_logged "Asked the window manager for" $((asked + 1))
    window_manager_caught_up
    if maximized "$TRIM"; then
        echo "   the window manager maximised Trim"
        wait_until "Trim to fill the work area" fills_work_area "$TRIM"
        WINDOW=$TRIM click_at "$TRIM_MAXIMIZE"
        wait_until "Trim to be restored" not_maximized "$TRIM"
        check_margin "$TRIM" "restored Trim"
        wait_for_content "$TRIM" "$content" "restored Trim"
    else
        echo "   the window manager refused to maximise Trim"
        check_margin "$TRIM" "Trim"
        xdotool mousemove $PARK
        wait_until "Trim's maximise button as it was" \
            trim_button_shows "$TRIM_MAXIMIZE" "$picture"
        content_is "$TRIM" "$content" || fail "a refused maximise moved Trim"
    fi
    BUTTON_BEFORE=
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
    echo "the pointer: $(xdotool getmouselocation 2>&1)" >&2
    [ -z "${COUNTER:-}" ] || echo "the other program's window: $(counter_geometry)" >&2
    [ -z "${BUTTON_BEFORE:-}" ] || echo "Trim's maximise button, its white pixels and digest:" \
        "before the click $BUTTON_BEFORE, now $(trim_button_measure "$TRIM_MAXIMIZE" 2>&1)" >&2
    echo "the stacking order, bottom first:" >&2
    stack_lines >&2 2>/dev/null || true
    if [ -s "${COUNTER_LOG:-}" ]; then
        echo "the other program:" >&2
        tail -n 100 "$COUNTER_LOG" >&2
    fi
    if [ -s "$WORK_DIR/wm.log" ]; then
        echo "the window manager, last 20 lines:" >&2
        tail -n 20 "$WORK_DIR/wm.log" >&2
    fi
    scenario_fail "$@"
}

start_main_window() {
    start_program
    wait_until "the main window to be active" activate_main_window
    # Qt asks for its window's activation once it sees the window mapped,
    # which may be after the window manager activated it: that request,
    # handled later, would raise the main window over the other program.
    program_caught_up
}

# A fresh start of the main window, normal: its content "X Y WIDTH HEIGHT"
# goes into the variable named.
start_normal_main_window() { # variable
    start_main_window
    local content
    content=$(content_geometry "$WINDOW")
    check_normal_at "$WINDOW" "$content" "the main window"
    echo "   at start: content $content"
    printf -v "$1" '%s' "$content"
}

# The program and the window manager have handled all that came before:
# whatever one sent the other in answer has been handled too.
all_caught_up() {
    program_caught_up
    timeout "$X11_TIMEOUT" "$PROBE" ping "$WINDOW" \
        || fail "the window manager did not answer a request"
    program_caught_up
}

# With a compositing manager, the window has drawn a shadow 3 pixels left of
# the middle of its content's left edge.
shadow_drawn_beside() { # window
    local x y w h alpha
    [ "$HAS_COMPOSITOR" -eq 1 ] || return 0
    read -r x y w h <<<"$(content_geometry "$1")"
    read -r alpha _ <<<"$("$PROBE" drawn "$1" "$((x - 3))" "$((y + h / 2))")"
    [ "${alpha:-0}" -gt 0 ]
}

# The window is normal, with its margin and shadow, and its content at
# "X Y WIDTH HEIGHT" once all is handled.
check_normal_at() { # window, content, what
    wait_until "$3 to be normal" not_maximized "$1"
    wait_for_content "$1" "$2" "$3"
    check_margin "$1" "$3"
    wait_until "$3's shadow" shadow_drawn_beside "$1"
    all_caught_up
    content_is "$1" "$2" || fail "$3's content moved to $(content_geometry "$1") after $2"
}

# The main window starts maximised, and its restore button brings back the
# content "X Y WIDTH HEIGHT".
start_maximized_and_restore() { # content
    start_main_window
    wait_until "the main window to start maximised" fills_work_area "$WINDOW"
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    check_normal_at "$WINDOW" "$1" "the restored main window"
    echo "   after restore: content $(content_geometry "$WINDOW")"
}

restart_steps() {
    step "12. a fresh start, maximised with the title bar's button, closed"
    local start
    start_normal_main_window start
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    close_program

    step "13. started again: maximised; restored with the same button"
    start_maximized_and_restore "$start"
    xdotool mousemove $PARK
    screenshot restart-restored
    close_program

    step "14. a third start: normal, with the first start's content"
    start_main_window
    maximized "$WINDOW" && fail "the main window started maximised again"
    check_normal_at "$WINDOW" "$start" "the main window"
    echo "   at third start: content $(content_geometry "$WINDOW")"
    close_program
}

# Maximised or restored by the window manager alone, as a task bar or a
# pager asks it to: the program sends nothing.
wm_maximize() { # window, on|off
    "$PROBE" maximize "$1" "$2"
}

# xfwm4's own key for maximise and restore.
XFWM4_MAXIMIZE_KEY=alt+F10

# The window has the X server's keyboard focus, and the window manager has
# taken it for its active window: a key typed now is a real one, which the
# window manager applies to that window (xfwm4 applies its keys to the
# window it last saw focused, and does nothing before it has seen one) and
# the window gets with its modifiers (a key sent to a window carries none of
# Qt's).
has_keyboard_focus() { # window
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] \
        && [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

type_keys() { # window, keys...
    local window=$1
    shift
    wait_until "window $window to have the keyboard" has_keyboard_focus "$window"
    xdotool key "$@"
}

wm_maximize_by_key() { # window
    wait_until "the pointer to be free" pointer_free
    type_keys "$1" "$XFWM4_MAXIMIZE_KEY"
}

wmmax_steps() {
    step "20. a fresh start, maximised and restored by the window manager"
    local start
    start_normal_main_window start
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    wm_maximize "$WINDOW" off
    check_normal_at "$WINDOW" "$start" "the main window restored by the window manager"
    echo "   after the window manager's restore: content $(content_geometry "$WINDOW")"
    xdotool mousemove $PARK
    screenshot wmmax-restored
    if [ "$DESKTOP" = xfwm4 ]; then
        step "20b. maximised and restored by xfwm4's key"
        wm_maximize_by_key "$WINDOW"
        wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
        wm_maximize_by_key "$WINDOW"
        check_normal_at "$WINDOW" "$start" "the main window restored by the key"
        echo "   after the key's restore: content $(content_geometry "$WINDOW")"
    fi

    step "21. maximised by the window manager, restored with the title bar's button"
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    all_caught_up
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    check_normal_at "$WINDOW" "$start" "the main window restored by its button"
    echo "   after the button's restore: content $(content_geometry "$WINDOW")"

    step "21b. maximised vertically by a pager, restored by the pager, then by the window"
    pager_vertical_steps "$start"

    step "22. maximised by the window manager, closed; started again and restored"
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    all_caught_up
    close_program
    start_maximized_and_restore "$start"
    close_program

    step "23. a third start: normal, with the first start's content"
    start_main_window
    maximized "$WINDOW" && fail "the main window started maximised again"
    check_normal_at "$WINDOW" "$start" "the main window"
    echo "   at third start: content $(content_geometry "$WINDOW")"
    close_program
}

# The other program's window, mapped after the main window under its left
# edge.
start_counter() {
    local x y w h
    read -r x y w h <<<"$(content_geometry "$WINDOW")"
    COUNTER_LOG=$WORK_DIR/counter.log
    "$PROBE" counter $((x - 120)) $((y + 120)) 240 240 >"$COUNTER_LOG" 2>&1 &
    wait_until "the other program's window" grep -q '^ready' "$COUNTER_LOG"
    COUNTER=$(awk '/^ready/ { print $2 }' "$COUNTER_LOG")
    wait_until "the other program's window to be shown" window_shown "$COUNTER"
    # Drawn whole: a window manager that animates a new window (KWin) loses
    # a press it gets while it does.
    wait_until "the other program's window to be drawn" counter_untouched
}

counter_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$COUNTER" ]
}

# The other program's window made active, as a click on it would, and the
# main window maximised by a task bar.
maximize_while_inactive() {
    xdotool windowactivate "$COUNTER" 2>/dev/null || true
    wait_until "the other program's window to be active" counter_active
    all_caught_up
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    all_caught_up
    echo "   maximised by a task bar while inactive: content $(content_geometry "$WINDOW")"
}

has_state() { # window, state
    net_wm_state "$1" | grep -q "$2"
}

# As a pager maximises the main window one way only, or restores it.
pager_maximize() { # on|off
    "$PROBE" maximize "$WINDOW" "$1" vert
}

# The window manager answered the title bar's maximise button: it
# maximised the window, or (xfwm4, for a window maximised one way) restored
# it.
maximize_answered() {
    fills_work_area "$WINDOW" || not_maximized "$WINDOW"
}

# A pager maximises the main window vertically and restores it; it
# maximises it again, and the title bar's button maximises and restores it;
# the pager's restore then leaves it as it is. Each restore brings back the
# content "X Y WIDTH HEIGHT".
pager_vertical_steps() { # content
    pager_maximize on
    wait_until "the main window to be maximised vertically" \
        has_state "$WINDOW" _NET_WM_STATE_MAXIMIZED_VERT
    all_caught_up
    echo "   maximised vertically: content $(content_geometry "$WINDOW")," \
        "$(net_wm_state "$WINDOW" | grep -o 'MAXIMIZED_[A-Z]*' | tr '\n' ' ')"
    pager_maximize off
    check_normal_at "$WINDOW" "$1" "the main window restored by the pager"
    echo "   restored by the pager: content $(content_geometry "$WINDOW")"
    pager_maximize on
    wait_until "the main window to be maximised vertically" \
        has_state "$WINDOW" _NET_WM_STATE_MAXIMIZED_VERT
    all_caught_up
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the window manager to answer the maximise button" maximize_answered
    if maximized "$WINDOW"; then
        echo "   maximised by its button: content $(content_geometry "$WINDOW")"
        all_caught_up
        wait_until "the pointer to be free" pointer_free
        click_at "$MAXIMIZE_BUTTON"
    else
        echo "   its button restored it"
    fi
    check_normal_at "$WINDOW" "$1" "the main window restored by its button"
    echo "   restored by its button: content $(content_geometry "$WINDOW")"
    pager_maximize off
    check_normal_at "$WINDOW" "$1" "the main window after the pager's restore"
    echo "   after the pager's restore: content $(content_geometry "$WINDOW")"
}

wminactive_steps() {
    step "27. maximised by a task bar while another program is active; restored by the task bar, by the title bar's button and by a double-click on it"
    local start
    start_normal_main_window start
    start_counter
    maximize_while_inactive
    wm_maximize "$WINDOW" off
    check_normal_at "$WINDOW" "$start" "the main window restored by the task bar"
    echo "   restored by the task bar: content $(content_geometry "$WINDOW")"
    maximize_while_inactive
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    check_normal_at "$WINDOW" "$start" "the main window restored by its button"
    echo "   restored by its button: content $(content_geometry "$WINDOW")"
    maximize_while_inactive
    local cx cy
    read -r cx cy <<<"$(screen_at "$CAPTION")"
    wait_until "the pointer to be free" pointer_free
    xdotool mousemove "$cx" "$cy"
    wait_until "the pointer at $cx $cy" pointer_at "$cx" "$cy"
    xdotool click --repeat 2 --delay 80 1
    check_normal_at "$WINDOW" "$start" "the main window restored by a double-click on its title"
    echo "   restored by a double-click on its title: content $(content_geometry "$WINDOW")"
    maximize_while_inactive
    close_program

    step "28. started again: maximised; restored with its button"
    start_maximized_and_restore "$start"
    close_program
}

# KWin's own actions, run on the active window as its keys run them: each
# by a script that KWin loads and runs from its session bus.
kwin_call() { # object path, method, arguments...
    local path=$1 method=$2
    shift 2
    env DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK_DIR/wm-bus" dbus-send --session \
        --print-reply --dest=org.kde.KWin "$path" "$method" "$@"
}

KWIN_SCRIPTS=0

kwin_action() { # a slot of KWin's workspace, as slotWindowQuickTileLeft
    local script id
    KWIN_SCRIPTS=$((KWIN_SCRIPTS + 1))
    script=$WORK_DIR/kwin-action-$KWIN_SCRIPTS.js
    echo "workspace.$1();" >"$script"
    id=$(kwin_call /Scripting org.kde.kwin.Scripting.loadScript "string:$script" \
        "string:reel-action-$KWIN_SCRIPTS" | awk '$1 == "int32" { print $2 }')
    [ -n "$id" ] && [ "$id" -ge 0 ] || fail "KWin did not load the script for $1"
    kwin_call "/$id" org.kde.kwin.Script.run >/dev/null || fail "KWin did not run $1"
}

# The left half of the screen, as KWin tiles a window there: "X Y WIDTH
# HEIGHT" (KWin names no work area without panels).
left_half() {
    xwininfo -root | awk -F: '/Width/ { w = $2 } /Height/ { h = $2 }
                              END { print 0, 0, int(w / 2), h + 0 }'
}

tiled_left() {
    not_maximized "$WINDOW" && content_is "$WINDOW" "$(left_half)"
}

# KWin tiles the main window to the left half whatever its minimum: the
# window lies whole on the screen, and its title bar's buttons are in
# reach, as the steps that click them show.
wait_for_tile() {
    wait_until "KWin to tile the main window to the left" tiled_left
    all_caught_up
    tiled_left || fail "the main window left the tile for $(content_geometry "$WINDOW")"
    echo "   tiled: content $(content_geometry "$WINDOW")"
    screenshot tiled
}

quick_tile_left() {
    kwin_action slotWindowQuickTileLeft
    wait_for_tile
}

# The main window dragged by its title bar until the pointer is at the
# middle of the screen's left edge, and let go there: KWin takes a move it
# sees reach the edge, within 20 pixels, for a tile at once (for a quarter
# near a corner).
drag_to_left_edge() {
    local px py moves x y w h ty
    read -r px py <<<"$(screen_at "$CAPTION")"
    ty=$(xwininfo -root | awk -F: '/Height/ { print int($2 / 2) }')
    moves=$(grep -c "System move finished" "$DEMO_LOG" || true)
    wait_until "the pointer to be free" pointer_free
    xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 6)) "$py"
    wait_until "the move to start" count_logged "System move started" $((moves + 1))
    # KWin moves the window from where the move began.
    read -r x y w h <<<"$(geometry "$WINDOW")"
    drag_until_geometry "$WINDOW" 2 "$ty" "$((x + 2 - px - 6)) $((y + ty - py)) $w $h"
    xdotool mouseup 1
    wait_until "the move to end" count_logged "System move finished" $((moves + 1))
    wait_for_tile
}

kwintile_steps() {
    [ "$DESKTOP" = kwin ] || fail "the kwintile part runs on KWin"
    step "29. quick tiled by KWin's own action, maximised and restored with the title bar's button"
    local start
    start_normal_main_window start
    quick_tile_left
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    echo "   maximised: content $(content_geometry "$WINDOW")"
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    check_normal_at "$WINDOW" "$start" "the main window restored after the tile"
    echo "   restored: content $(content_geometry "$WINDOW")"

    step "30. quick tiled, closed; started again"
    quick_tile_left
    close_program
    start_main_window
    maximized "$WINDOW" && fail "the main window started maximised"
    check_normal_at "$WINDOW" "$start" "the main window started after the tile"
    echo "   started again: content $(content_geometry "$WINDOW")"

    step "31. dragged to the screen's left edge, which KWin tiles; maximised and restored; again, closed, started again"
    drag_to_left_edge
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    check_normal_at "$WINDOW" "$start" "the main window restored after the dragged tile"
    echo "   restored: content $(content_geometry "$WINDOW")"
    drag_to_left_edge
    close_program
    start_main_window
    check_normal_at "$WINDOW" "$start" "the main window started after the dragged tile"
    echo "   started again: content $(content_geometry "$WINDOW")"
    close_program
}

# The main window dragged by its title bar by "DX DY" from where the drag
# begins, the pointer let go there.
drag_caption_by() { # "DX DY"
    local px py dx dy moves x y w h
    read -r px py <<<"$(screen_at "$CAPTION")"
    read -r dx dy <<<"$1"
    moves=$(grep -c "System move finished" "$DEMO_LOG" || true)
    wait_until "the pointer to be free" pointer_free
    xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 6)) "$py"
    wait_until "the move to start" count_logged "System move started" $((moves + 1))
    # The window manager moves the window from where the move began.
    read -r x y w h <<<"$(geometry "$WINDOW")"
    drag_until_geometry "$WINDOW" $((px + dx)) $((py + dy)) "$((x + dx - 6)) $((y + dy)) $w $h"
    xdotool mouseup 1
    wait_until "the move to end" count_logged "System move finished" $((moves + 1))
    wait_until "the pointer to be free" pointer_free
}

# Let go with the pointer 20 px below the screen's top, the content's top at
# it: no window manager here tiles or maximises there (mutter maximises at
# the very top). Once the program has waited for the window manager's word,
# a task bar maximises and restores the window, which comes back where it
# was let go; so does a start after a close.
droptop_steps() {
    step "32. dragged by the title bar and let go near the screen's top; maximised and restored by a task bar; closed and started again"
    local start cx cy cw ch dropped
    start_normal_main_window start
    read -r cx cy cw ch <<<"$start"
    drag_caption_by "50 $((-cy))"
    dropped="$((cx + 44)) 0 $cw $ch"
    check_normal_at "$WINDOW" "$dropped" "the main window let go near the top"
    echo "   let go near the top: content $(content_geometry "$WINDOW")"
    wait_until "the program to keep the move" logged "kept the move let go at a screen's edge"
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    all_caught_up
    wm_maximize "$WINDOW" off
    check_normal_at "$WINDOW" "$dropped" "the main window restored by the task bar"
    echo "   restored by the task bar: content $(content_geometry "$WINDOW")"
    close_program
    start_main_window
    check_normal_at "$WINDOW" "$dropped" "the main window started again"
    echo "   started again: content $(content_geometry "$WINDOW")"
    close_program
}

# On a laptop's screen the main window with its margin is about as large as
# the screen: a move far from the edges is the user's all the same.
smallscreen_steps() {
    step "33. on a 1366x768 screen, moved by the title bar; closed and started again"
    local start cx cy cw ch moved
    start_normal_main_window start
    read -r cx cy cw ch <<<"$start"
    # Clear of the bottom: xfwm4 snaps a content within 10 px of it there.
    drag_caption_by "46 20"
    moved="$((cx + 40)) $((cy + 20)) $cw $ch"
    check_normal_at "$WINDOW" "$moved" "the moved main window"
    echo "   moved: content $(content_geometry "$WINDOW")"
    close_program
    start_main_window
    check_normal_at "$WINDOW" "$moved" "the main window started again"
    echo "   started again: content $(content_geometry "$WINDOW")"
    close_program
}

# A task bar maximises the main window of a fresh start as soon as it is
# shown and active, and restores it: the window comes back to its content.
earlymax_steps() {
    step "34. a fresh start, maximised and restored by a task bar at once"
    local start
    start_main_window
    start=$(content_geometry "$WINDOW")
    echo "   at start: content $start"
    wm_maximize "$WINDOW" on
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    wm_maximize "$WINDOW" off
    check_normal_at "$WINDOW" "$start" "the main window restored by the task bar"
    echo "   restored by the task bar: content $(content_geometry "$WINDOW")"
    close_program
}

open_trim() {
    wait_until "the pointer to be free" pointer_free
    click_at "$CARD_TRIM"
    wait_until "the Trim editor" trim_found
    TRIM=$(trim_window)
    wait_until "Trim to be active" trim_active
}

trim_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$TRIM" ]
}

# Trim closed by its close button has stored its geometry.
close_trim() {
    local saved
    saved=$(grep -c "TrimDialog(.*saved geometry" "$DEMO_LOG" || true)
    wait_until "the pointer to be free" pointer_free
    WINDOW=$TRIM click_at "$TRIM_CLOSE"
    wait_until "Trim to close" trim_gone
    wait_until "Trim's geometry to be stored" count_logged "TrimDialog(.*saved geometry" \
        $((saved + 1))
}

# Trim's maximise button, then its close button: Trim stores its geometry.
close_trim_maximized() {
    wait_until "the pointer to be free" pointer_free
    WINDOW=$TRIM click_at "$TRIM_MAXIMIZE"
    wait_until "Trim to fill the work area" fills_work_area "$TRIM"
    close_trim
}

# Trim opens maximised, and its restore button brings back the content
# "X Y WIDTH HEIGHT".
open_trim_and_restore() { # content, what
    open_trim
    wait_until "Trim to open maximised" fills_work_area "$TRIM"
    wait_until "the pointer to be free" pointer_free
    WINDOW=$TRIM click_at "$TRIM_MAXIMIZE"
    check_normal_at "$TRIM" "$1" "$2"
}

trimrestart_steps() {
    step "15. Trim opened over the main window"
    start_main_window
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    open_trim
    local start round
    start=$(content_geometry "$TRIM")
    check_normal_at "$TRIM" "$start" "Trim"
    echo "   Trim at first: content $start"
    for round in 1 2 3; do
        step "16.$round Trim closed maximised, opened again and restored"
        close_trim_maximized
        open_trim_and_restore "$start" "restored Trim"
        echo "   Trim after restore $round: content $(content_geometry "$TRIM")"
    done
    close_trim_maximized
    close_program

    step "16.4 the program started again: Trim opens maximised and is restored"
    start_main_window
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    open_trim_and_restore "$start" "Trim restored after a restart"
    echo "   Trim after a restart: content $(content_geometry "$TRIM")"
    close_trim
    close_program
}

# The maintenance window, which the access word typed with Ctrl+Alt held
# opens, and the main title bar's maintenance button opens again.
MAINTENANCE_BUTTON="-152 20"
SVC_MAXIMIZE="-60 20"
SVC_CLOSE="-20 20"

maintenance_window() {
    xdotool search --onlyvisible --name '^Service Mode$' 2>/dev/null | head -n1 || true
}

maintenance_found() {
    [ -n "$(maintenance_window)" ]
}

maintenance_gone() {
    [ -z "$(maintenance_window)" ]
}

open_maintenance_by_word() {
    wait_until "the main window to be active" activate_main_window
    type_keys "$WINDOW" ctrl+alt+k ctrl+alt+e ctrl+alt+l ctrl+alt+s ctrl+alt+v ctrl+alt+c
    wait_until "the maintenance window" maintenance_found
    SVC=$(maintenance_window)
}

open_maintenance_by_button() {
    wait_until "the pointer to be free" pointer_free
    click_at "$MAINTENANCE_BUTTON"
    wait_until "the maintenance window" maintenance_found
    SVC=$(maintenance_window)
}

# Maximised with its button, then closed with its own: only hidden.
close_maintenance_maximized() {
    wait_until "the pointer to be free" pointer_free
    WINDOW=$SVC click_at "$SVC_MAXIMIZE"
    wait_until "the maintenance window to fill the work area" fills_work_area "$SVC"
    all_caught_up
    wait_until "the pointer to be free" pointer_free
    WINDOW=$SVC click_at "$SVC_CLOSE"
    wait_until "the maintenance window to close" maintenance_gone
}

restore_maintenance() { # content, what
    wait_until "the maintenance window to open maximised" fills_work_area "$SVC"
    wait_until "the pointer to be free" pointer_free
    WINDOW=$SVC click_at "$SVC_MAXIMIZE"
    check_normal_at "$SVC" "$1" "$2"
}

maintenance_steps() {
    step "24. the maintenance window, maximised, closed and opened again"
    start_main_window
    open_maintenance_by_word
    local start
    start=$(content_geometry "$SVC")
    check_normal_at "$SVC" "$start" "the maintenance window"
    echo "   at first: content $start"
    close_maintenance_maximized
    open_maintenance_by_button
    restore_maintenance "$start" "the restored maintenance window"
    echo "   opened again and restored: content $(content_geometry "$SVC")"
    xdotool mousemove $PARK
    screenshot maintenance-restored

    step "25. closed maximised, the program started again"
    close_maintenance_maximized
    close_program
    start_main_window
    open_maintenance_by_word
    restore_maintenance "$start" "the maintenance window restored after a restart"
    echo "   after a restart, restored: content $(content_geometry "$SVC")"
    WINDOW=$SVC click_at "$SVC_CLOSE"
    wait_until "the maintenance window to close" maintenance_gone
    close_program

    step "26. a third start: the maintenance window opens normal with its first content"
    start_main_window
    open_maintenance_by_word
    maximized "$SVC" && fail "the maintenance window opened maximised again"
    check_normal_at "$SVC" "$start" "the maintenance window"
    echo "   at third start: content $(content_geometry "$SVC")"
    close_program
}

# xfwm4 replaced by one of the given compositing: the window manager's own
# window changes, the compositing manager follows, and the program names
# its margin as it is then.
replace_xfwm4() { # on|off
    local before kind=plain
    before=$(supporting_wm)
    [ "$1" = on ] && kind=composited
    start_session_wm "$kind" xfwm4 "--compositor=$1" --replace
    wait_until "the new window manager" wm_replaced "$before"
    if [ "$1" = on ]; then
        HAS_COMPOSITOR=1
    else
        wait_until "the compositing manager to stop" compositor_stopped
        HAS_COMPOSITOR=0
    fi
    check_margin "$WINDOW" "the main window"
}

wmreplace_steps() {
    [ "$DESKTOP" = xfwm4 ] || fail "the wmreplace part runs on xfwm4"
    step "17. a fresh start with xfwm4's compositor"
    local start
    start_normal_main_window start

    step "18. xfwm4 replaced without its compositor, then with it"
    replace_xfwm4 off
    check_normal_at "$WINDOW" "$start" "the main window without a compositor"
    replace_xfwm4 on
    check_normal_at "$WINDOW" "$start" "the main window with the compositor back"
    close_program

    step "19. started again, with that content"
    start_main_window
    check_normal_at "$WINDOW" "$start" "the main window"
    close_program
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
    case "$PART" in
    main | trim) ;;
    *)
        "${PART}_steps"
        return
        ;;
    esac
    start_main_window

    # The other program, clicked, then put below the main window by a
    # click on it.
    start_counter
    local cx cy cw ch
    read -r cx cy cw ch <<<"$(counter_geometry)"
    wait_until "the pointer to be free" pointer_free
    click_screen $((cx + cw / 4)) $((cy + ch / 2))
    wait_until "the other program to get a click" presses_above 0
    raise_main_window

    "${PART}_window_steps"
}

main_window_steps() {
    step "1. at start"
    local start
    start=$(content_geometry "$WINDOW")
    check_main_window "at start"
    screenshot start
    check_idle

    step "2. after maximise and restore"
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    # Restored by the same place: the restore button takes the maximise
    # button's place.
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be restored" not_maximized "$WINDOW"
    wait_for_content "$WINDOW" "$start" "the main window"
    shadow_seen_after_restore
    check_main_window "after maximise and restore"
    SHADOW_SEEN_IN=screen

    step "3. after minimise and restore"
    click_at "$MINIMIZE_BUTTON"
    wait_until "the main window to be minimised" minimized "$WINDOW"
    restore "$WINDOW"
    wait_for_content "$WINDOW" "$start" "the main window"
    check_main_window "after minimise and restore"
    if [ "$DESKTOP" = xfwm4 ]; then
        # A window manager that starts again maps the window as it is now,
        # not as it once asked to start.
        step "3b. after the window manager starts again"
        local before
        before=$(supporting_wm)
        start_session_wm composited "${SESSION_WM[@]}" --replace
        wait_until "the new window manager" wm_replaced "$before"
        wait_until "the main window framed anew" main_above_counter
        window_shown "$WINDOW" || fail "the window manager's restart minimised the main window"
        check_main_window "after the window manager's restart"
    fi

    step "4. after a move by the title bar"
    local px py moves x y w h
    read -r px py <<<"$(screen_at "$CAPTION")"
    moves=$(grep -c "System move started" "$DEMO_LOG" || true)
    wait_until "the pointer to be free" pointer_free
    xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 6)) "$py"
    wait_until "the move to start" count_logged "System move started" $((moves + 1))
    # The window manager moves the window from where the move began.
    read -r x y w h <<<"$(geometry "$WINDOW")"
    drag_until_geometry "$WINDOW" $((px + 66)) $((py + 40)) "$((x + 60)) $((y + 40)) $w $h"
    xdotool mouseup 1
    wait_until "the move to end" count_logged "System move finished" $((moves + 1))
    check_main_window "after a move"
}

trim_window_steps() {
    step "5. Trim over the main window"
    add_file "$CLIP" 0
    wait_until "the card's file to be imported" card_imported
    screenshot card
    click_at "$CARD_TRIM"
    wait_until "the Trim editor" trim_found
    TRIM=$(trim_window)
    # Its preview is a stream of the program's in the sound server.
    wait_until "the preview's stream in the sound server" has_sound_stream
    check_trim "at start"
    screenshot trim
    check_idle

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
    if minimize_allowed "$TRIM"; then
        window_shown "$TRIM" || restore "$TRIM"
    else
        # A dialog that goes only with its window comes back with it.
        wait_until "Trim to be shown with the main window" window_shown "$TRIM"
    fi
    shadow_seen_after_restore
    check_trim "after the main window's minimise and restore"
    SHADOW_SEEN_IN=screen

    step "8. the main window after maximise and restore, Trim over it"
    local restored
    restored=$(content_geometry "$WINDOW")
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to fill the work area" fills_work_area "$WINDOW"
    wait_until "the pointer to be free" pointer_free
    click_at "$MAXIMIZE_BUTTON"
    wait_until "the main window to be restored" not_maximized "$WINDOW"
    wait_for_content "$WINDOW" "$restored" "the main window"
    shadow_seen_after_restore
    check_trim "after the main window's maximise and restore"
    SHADOW_SEEN_IN=screen

    step "9. Trim's maximise button"
    check_trim_maximize

    if [ ${#COMPOSITOR[@]} -gt 0 ]; then
        step "10. the compositing manager stops and starts again, Trim open"
        local main_content trim_content
        main_content=$(content_geometry "$WINDOW")
        trim_content=$(content_geometry "$TRIM")
        stop_compositor
        HAS_COMPOSITOR=0
        check_margin "$TRIM" "Trim"
        check_margin "$WINDOW" "the main window"
        wait_until "nothing black around Trim" nothing_black_around_trim
        content_is "$WINDOW" "$main_content" || fail "the main window moved without a compositor"
        content_is "$TRIM" "$trim_content" || fail "Trim moved without a compositor"
        screenshot nocompositor
        start_compositor
        HAS_COMPOSITOR=1
        check_margin "$TRIM" "Trim"
        check_margin "$WINDOW" "the main window"
        content_is "$WINDOW" "$main_content" || fail "the main window moved with a compositor"
        content_is "$TRIM" "$trim_content" || fail "Trim moved with a compositor"
        check_trim "with the compositing manager back"
    fi

    step "11. Trim takes a click: its close button closes it"
    xdotool windowactivate "$TRIM" 2>/dev/null || true
    wait_until "the pointer to be free" pointer_free
    WINDOW=$TRIM click_at "$TRIM_CLOSE"
    wait_until "Trim to close" trim_gone
    wait_until "the preview's stream to leave the sound server" no_sound_stream
    check_main_window "with Trim closed"
    close_program
}

require_tools ffmpeg python3 xwininfo dbus-daemon xcompmgr picom xfwm4 mutter metacity getconf
[ "$DESKTOP" != kwin ] || require_tools kwin_x11 dbus-send
X11_START_DESKTOP=start_desktop
# Wide enough that the other program's window fits left of the main window.
X11_SCREEN=1920x1080x24
# A common laptop's screen.
[ "$PART" != smallscreen ] || X11_SCREEN=1366x768x24
run_scenario scenario
