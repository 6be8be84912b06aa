# Helpers of the X11 scenarios, sourced by each scenario script. Every wait
# polls for its condition and fails after a deadline; none sleeps a fixed
# time to let something happen.

X11_SUPPORT_DIR="$(dirname "${BASH_SOURCE[0]}")/../../support"
source "$X11_SUPPORT_DIR/waitbound.sh"

# Seconds a wait gives its condition on a loaded machine.
X11_TIMEOUT=$WAIT_BOUND_SECONDS

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${WORK_DIR:-}" ] && [ -s "$WORK_DIR/openbox.log" ]; then
        echo "--- openbox output ---" >&2
        cat "$WORK_DIR/openbox.log" >&2
    fi
    if [ -n "${SOUND_DIR:-}" ] && [ -s "$SOUND_DIR/server.log" ]; then
        echo "--- sound server, last 20 lines ---" >&2
        tail -n 20 "$SOUND_DIR/server.log" >&2
    fi
    if [ -n "${DEMO_LOG:-}" ] && [ -f "$DEMO_LOG" ]; then
        echo "--- demo output ---" >&2
        cat "$DEMO_LOG" >&2
        if [ -s "$DEMO_LOG.err" ]; then
            echo "--- demo messages, last 40 ---" >&2
            tail -n 40 "$DEMO_LOG.err" >&2
        fi
    fi
    # Where each of the program's threads stands, for a program that took
    # no input or hangs.
    if [ -n "${DEMO_PID:-}" ] && kill -0 "$DEMO_PID" 2>/dev/null && command -v gdb >/dev/null; then
        echo "--- demo threads ---" >&2
        timeout 60 gdb -p "$DEMO_PID" -batch -nx -ex "thread apply all bt 30" 2>&1 \
            | grep -E "^Thread|^#" >&2 || true
    fi
    exit 1
}

step() {
    echo "== $* (at ${SECONDS} s)"
}

# Fails unless every named program is installed.
require_tools() {
    local missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (scripts/install-deps.sh installs them)"
}

# Runs "$@" until it succeeds or the deadline passes.
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + X11_TIMEOUT))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what"
        sleep 0.05
    done
}

# Activates the window and waits until it is active.
activate_window() {
    timeout "$X11_TIMEOUT" xdotool windowactivate --sync "$1" >/dev/null \
        || fail "window $1 did not become active"
}

# The exit status of an inner run whose X server could not be reached.
DisplayLost=75

# True once openbox manages the screen or has ended.
wm_settled() {
    if ! kill -0 "$WM_PID" 2>/dev/null; then
        if ! xprop -root >/dev/null 2>&1; then
            echo "== no X server at $DISPLAY" >&2
            exit "$DisplayLost"
        fi
        return 0
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts openbox with a configuration of our own (no edge resistance, no key
# bindings but those of X11_WM_KEYBINDS, openbox <keybind> elements) and
# waits until it manages the screen.
start_wm() {
    local config=$WORK_DIR/openbox-rc.xml
    cat >"$config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard>${X11_WM_KEYBINDS:-}</keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
XML
    # A freshly started X server under load can refuse a connection that the
    # next one gets; openbox then ends at once, and starts again.
    local attempt
    for attempt in 1 2 3; do
        openbox --sm-disable --config-file "$config" >"$WORK_DIR/openbox.log" 2>&1 &
        WM_PID=$!
        wait_until "the window manager" wm_settled
        kill -0 "$WM_PID" 2>/dev/null && return 0
        grep -q "Failed to open the display" "$WORK_DIR/openbox.log" || break
        echo "== openbox could not open $DISPLAY; again"
    done
    fail "openbox ended before it managed the screen"
}

# Starts the demo with the given arguments, its output going to $DEMO_LOG,
# and waits until its windows are shown.
start_demo() {
    DEMO_LOG=$WORK_DIR/demo-$((++DEMO_RUNS)).log
    : >"$DEMO_LOG"
    "$DEMO" "$@" >"$DEMO_LOG" 2>"$DEMO_LOG.err" &
    DEMO_PID=$!
    wait_for_line "ready"
}

demo_running() {
    kill -0 "$DEMO_PID" 2>/dev/null
}

# Ended, and not yet reaped: a zombie still answers kill -0.
demo_ended() {
    local state
    state=$(ps -o stat= -p "$DEMO_PID" 2>/dev/null || true)
    [ -z "$state" ] || [[ $state == Z* ]]
}

# Waits until the demo has ended, and fails unless it ended with status 0:
# neither an error nor a signal.
expect_clean_exit() {
    wait_until "the program to end" demo_ended
    local status=0
    wait "$DEMO_PID" || status=$?
    DEMO_PID=
    [ "$status" -eq 0 ] && return 0
    [ "$status" -gt 128 ] && fail "the program ended by signal $((status - 128)) (status $status)"
    fail "the program ended with status $status"
}

# Asks the demo to end as a logout does, with SIGTERM, and fails unless it
# ends (or had ended) with status 0.
terminate_demo() {
    kill -TERM "$DEMO_PID" 2>/dev/null || true
    expect_clean_exit
}

# How often the demo printed exactly this line.
line_count() {
    grep -c -x -- "$1" "$DEMO_LOG" || true
}

has_lines() {
    [ "$(line_count "$1")" -ge "$2" ]
}

# Waits until the demo has printed the line (count times).
wait_for_line() {
    local line=$1 count=${2:-1}
    local deadline=$((SECONDS + X11_TIMEOUT))
    until has_lines "$line" "$count"; do
        demo_running || fail "the demo ended before printing \"$line\""
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for \"$line\""
        sleep 0.05
    done
}

expect_count() {
    local got
    got=$(line_count "$1")
    [ "$got" -eq "$2" ] || fail "\"$1\" printed $got times, expected $2"
}

# A field of the demo's "window NAME ..." line.
window_field() {
    grep -m1 "^window $1 " "$DEMO_LOG" | tr ' ' '\n' | sed -n "s/^$2=//p"
}

# "X Y WIDTH HEIGHT" of a window, as the X server has it.
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '
        $1 == "X" { x = $2 } $1 == "Y" { y = $2 }
        $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
        END { print x, y, w, h }'
}

# "X Y WIDTH HEIGHT" of a window's content: its geometry without the clear
# margin that its _GTK_FRAME_EXTENTS names (left, right, top, bottom).
content_geometry() {
    local x y w h extents left right top bottom
    read -r x y w h <<<"$(geometry "$1")"
    extents=$(xprop -id "$1" _GTK_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    if [ -z "$extents" ]; then
        echo "$x $y $w $h"
        return
    fi
    read -r left right top bottom <<<"$extents"
    echo "$((x + left)) $((y + top)) $((w - left - right)) $((h - top - bottom))"
}

content_geometry_is() {
    [ "$(content_geometry "$1")" = "$2" ]
}

wait_for_content_geometry() {
    local deadline=$((SECONDS + X11_TIMEOUT))
    until content_geometry_is "$1" "$2"; do
        [ $SECONDS -lt $deadline ] \
            || fail "window $1 has the content $(content_geometry "$1"), expected $2"
        sleep 0.05
    done
}

# Whether a compositing manager owns its selection on the display.
compositor_running() {
    "${PYTHON:-python3}" - <<'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
atom = x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)
sys.exit(0 if x11.XGetSelectionOwner(display, atom) else 1)
PY
}

geometry_is() {
    [ "$(geometry "$1")" = "$2" ]
}

wait_for_geometry() {
    local deadline=$((SECONDS + X11_TIMEOUT))
    until geometry_is "$1" "$2"; do
        [ $SECONDS -lt $deadline ] || fail "window $1 has geometry $(geometry "$1"), expected $2"
        sleep 0.05
    done
}

net_wm_state() {
    xprop -id "$1" _NET_WM_STATE
}

maximized() {
    local state
    state=$(net_wm_state "$1")
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

minimized() {
    net_wm_state "$1" | grep -q _NET_WM_STATE_HIDDEN
}

not_maximized() {
    local state
    state=$(net_wm_state "$1")
    [[ $state != *_NET_WM_STATE_MAXIMIZED_VERT* && $state != *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

# Moves the pointer to (x, y) with the button held until window has the
# geometry: the window manager takes the pointer some time after the demo
# asks it to, and only pointer motion from then on counts, so the pointer
# steps off the target and back until the geometry shows it arrived.
drag_until_geometry() {
    local window=$1 x=$2 y=$3 expected=$4
    local deadline=$((SECONDS + X11_TIMEOUT))
    until geometry_is "$window" "$expected"; do
        [ $SECONDS -lt $deadline ] || fail "window $window has $(geometry "$window"), expected $expected"
        xdotool mousemove $((x - 1)) "$y" mousemove "$x" "$y"
    done
}

# The program's scenarios run it as a desktop does, under a sound server:
# X11_SOUND_SERVER=private starts a PulseAudio server of the scenario's own
# and points what the scenario starts after it (the program, pactl) at it
# alone; "pipewire" does the same with PipeWire, WirePlumber and its pulse
# server; "none" points them at a server that is not there, so that the
# program's sound goes to ALSA. Either way a program still running when the
# scenario passes is ended as a logout ends it (terminate_demo). Unset, the
# caller's environment is kept and the demo is ended by the clean-up.
SOUND_DIR=

# The server's folders in the work folder, its own user's alone, and a
# client configuration that starts no server of its own.
make_sound_folders() {
    SOUND_DIR=$WORK_DIR/sound
    local folder
    for folder in home xdg-runtime runtime state; do
        mkdir -p "$SOUND_DIR/$folder" && chmod 700 "$SOUND_DIR/$folder"
    done
    echo "autospawn = no" >"$SOUND_DIR/client.conf"
}

# A server like the sound tests' (tests/support/privatesoundserver.cpp): one
# null sink "out", its socket, runtime, state, home and configuration in the
# work folder, no D-Bus, no autospawn. It ends with the scenario's shell,
# however that ends, and the clean-up stops it.
start_sound_server() {
    make_sound_folders
    export PULSE_SERVER=unix:$SOUND_DIR/native PULSE_CLIENTCONFIG=$SOUND_DIR/client.conf
    export PULSE_RUNTIME_PATH=$SOUND_DIR/runtime PULSE_STATE_PATH=$SOUND_DIR/state
    export PULSE_COOKIE=$SOUND_DIR/cookie
    local no_bus=unix:path=$SOUND_DIR/no-bus
    env -u DISPLAY HOME="$SOUND_DIR/home" XDG_RUNTIME_DIR="$SOUND_DIR/xdg-runtime" \
        XDG_CONFIG_HOME="$SOUND_DIR/home/.config" DBUS_SESSION_BUS_ADDRESS="$no_bus" \
        DBUS_SYSTEM_BUS_ADDRESS="$no_bus" setpriv --pdeathsig TERM \
        pulseaudio --daemonize=no -n --use-pid-file=yes --system=no --realtime=no \
        --high-priority=no --exit-idle-time=-1 --log-target=stderr --log-level=info \
        -L "module-native-protocol-unix socket=$SOUND_DIR/native auth-anonymous=1" \
        -L module-cli-protocol-unix \
        -L "module-null-sink sink_name=out sink_properties=device.description=Out" \
        >"$SOUND_DIR/server.log" 2>&1 &
    watch_sound_daemon pulseaudio "$SOUND_DIR/server.log"
    wait_until "the sound server" sound_server_started
}

sound_server_started() {
    sound_server_serves
    grep -q "Daemon startup complete." "$SOUND_DIR/server.log"
}

# The server's programs, started last; each ends with the scenario, and an
# end of its own fails the scenario with its status and log
# (sound_server_serves).
SOUND_SERVER_PIDS=()
SOUND_SERVER_NAMES=()
SOUND_SERVER_LOGS=()

watch_sound_daemon() { # name log
    SOUND_SERVER_PIDS+=($!)
    SOUND_SERVER_NAMES+=("$1")
    SOUND_SERVER_LOGS+=("$2")
}

# Fails, naming the program, its exit status and the end of its log, once
# one of the server's programs has ended by itself. In the scenario's own
# shell (not in $(...)), which alone can learn the status.
sound_server_serves() {
    local index pid status
    for index in "${!SOUND_SERVER_PIDS[@]}"; do
        pid=${SOUND_SERVER_PIDS[$index]}
        kill -0 "$pid" 2>/dev/null && continue
        status=0
        wait "$pid" || status=$?
        SOUND_SERVER_PIDS=()
        fail "the sound server's ${SOUND_SERVER_NAMES[$index]} (pid $pid) ended with status" \
            "$status; the end of its log, ${SOUND_SERVER_LOGS[$index]}:" \
            "$(tail -n 20 "${SOUND_SERVER_LOGS[$index]}")"
    done
    return 0
}

# A PipeWire like the sound tests' (tests/support/privatesoundserver.cpp):
# PipeWire, WirePlumber and its pulse server with the configuration of
# tests/support/pipewireconfig (one null sink "out", no device monitors),
# their runtime, state, home and a session bus of their own in the work
# folder, no autospawn; ready once its pulse server makes a stream, which
# it does only once WirePlumber serves. Each ends with the scenario's
# shell, however that ends, and the clean-up stops them.
start_pipewire_server() {
    make_sound_folders
    cp -r "$X11_SUPPORT_DIR/pipewireconfig" "$SOUND_DIR/config"
    sed "s|@LISTEN@|unix:path=$SOUND_DIR/bus|" "$X11_SUPPORT_DIR/privatebus.conf.in" \
        >"$SOUND_DIR/bus.conf"
    local daemon=(env -u DISPLAY -u PULSE_SERVER -u PULSE_CLIENTCONFIG -u PULSE_RUNTIME_PATH
        -u PULSE_STATE_PATH -u PULSE_COOKIE HOME="$SOUND_DIR/home"
        XDG_RUNTIME_DIR="$SOUND_DIR/xdg-runtime" XDG_CONFIG_HOME="$SOUND_DIR/config"
        XDG_STATE_HOME="$SOUND_DIR/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$SOUND_DIR/bus"
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$SOUND_DIR/no-system-bus" PIPEWIRE_LOG_SYSTEMD=false
        setpriv --pdeathsig TERM)
    "${daemon[@]}" dbus-daemon --nofork --nopidfile --config-file="$SOUND_DIR/bus.conf" \
        >"$SOUND_DIR/bus.log" 2>&1 &
    watch_sound_daemon dbus-daemon "$SOUND_DIR/bus.log"
    wait_until "the sound server's session bus" sound_file_made "$SOUND_DIR/bus"
    "${daemon[@]}" pipewire >"$SOUND_DIR/pipewire.log" 2>&1 &
    watch_sound_daemon pipewire "$SOUND_DIR/pipewire.log"
    wait_until "PipeWire" sound_file_made "$SOUND_DIR/xdg-runtime/pipewire-0"
    "${daemon[@]}" wireplumber >"$SOUND_DIR/wireplumber.log" 2>&1 &
    watch_sound_daemon wireplumber "$SOUND_DIR/wireplumber.log"
    "${daemon[@]}" pipewire-pulse >"$SOUND_DIR/server.log" 2>&1 &
    watch_sound_daemon pipewire-pulse "$SOUND_DIR/server.log"
    export PULSE_SERVER=unix:$SOUND_DIR/xdg-runtime/pulse/native
    export PULSE_CLIENTCONFIG=$SOUND_DIR/client.conf
    export PULSE_RUNTIME_PATH=$SOUND_DIR/runtime PULSE_STATE_PATH=$SOUND_DIR/state
    export PULSE_COOKIE=$SOUND_DIR/cookie
    wait_until "the sound server to make a stream" pipewire_makes_a_stream
}

sound_file_made() { # socket
    sound_server_serves
    test -S "$1"
}

pipewire_makes_a_stream() {
    sound_server_serves
    timeout 5 pacat --playback /dev/null >/dev/null 2>&1
}

no_sound_server() {
    SOUND_DIR=$WORK_DIR/sound
    mkdir -p "$SOUND_DIR"
    echo "autospawn = no" >"$SOUND_DIR/client.conf"
    export PULSE_SERVER=unix:$SOUND_DIR/none PULSE_CLIENTCONFIG=$SOUND_DIR/client.conf
}

# PipeWire's pulse server first, its session bus last.
stop_sound_server() {
    [ -n "${SOUND_SERVER_PIDS[*]:-}" ] || return 0
    local index pid deadline=$((SECONDS + X11_TIMEOUT))
    for ((index = ${#SOUND_SERVER_PIDS[@]} - 1; index >= 0; index--)); do
        pid=${SOUND_SERVER_PIDS[$index]}
        kill "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
            sleep 0.05
        done
    done
    SOUND_SERVER_PIDS=()
}

# The process's stream in the private server, as a mixer lists it: "INDEX
# CORKED MUTED PERCENT" (corked and muted "true" or "false", the percent the
# loudest channel's); nothing when it has none.
sound_stream_of() { # pid
    pactl -f json list sink-inputs | "${PYTHON:-python3}" -c '
import json, sys
for stream in json.load(sys.stdin):
    if stream["properties"].get("application.process.id") == sys.argv[1]:
        percent = max(int(c["value_percent"].rstrip("%")) for c in stream["volume"].values())
        print(stream["index"], str(stream["corked"]).lower(), str(stream["mute"]).lower(), percent)
        break
' "$1"
}

# Sets up the display, the window manager (X11_START_DESKTOP names the
# function that starts another) and the work folder, then runs the
# scenario function given; re-executes the script under xvfb-run first,
# on a screen of X11_SCREEN (1280x1024x24 unless set), with
# X11_EXTRA_SERVER_ARGS added to the X server's arguments, and the
# script's arguments SCENARIO_ARGS (or the demo alone).
run_scenario() {
    require_tools xvfb-run Xvfb xauth openbox xdotool xprop timeout
    [ "${X11_SOUND_SERVER:-}" != private ] || require_tools pulseaudio pactl setpriv python3
    [ "${X11_SOUND_SERVER:-}" != pipewire ] \
        || require_tools pipewire pipewire-pulse wireplumber dbus-daemon pactl pacat setpriv python3
    if [ -z "${X11_SCENARIO_INNER:-}" ]; then
        # xvfb-run -a guesses a free display number; on a machine where
        # other X servers come and go, the display it hands over can be gone
        # before the scenario starts. That run ends with DisplayLost and the
        # scenario starts again on another display.
        local attempt status
        for attempt in 1 2 3; do
            status=0
            # -r: no key repeats. A typed key's release that reaches a server
            # held up by load later than the repeat delay would type it twice.
            X11_SCENARIO_INNER=1 xvfb-run -a \
                -s "-screen 0 ${X11_SCREEN:-1280x1024x24} -nolisten tcp -r ${X11_EXTRA_SERVER_ARGS:-}" \
                bash "$SCENARIO_SCRIPT" "${SCENARIO_ARGS[@]:-$DEMO}" || status=$?
            [ "$status" -eq "$DisplayLost" ] || break
            echo "== the X server was lost before the scenario began; again on another display"
        done
        [ -n "${X11_FB_DIR:-}" ] && rm -rf "$X11_FB_DIR"
        exit "$status"
    fi
    WORK_DIR=$(mktemp -d)
    # The X server's platform and a runtime folder of the scenario's own,
    # whatever the caller's shell exported.
    export QT_QPA_PLATFORM=xcb
    export XDG_RUNTIME_DIR=$WORK_DIR/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # No session bus either: the first window shown asks one for the
    # accessibility bus, and one that never answers held a start for good.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK_DIR/no-session-bus"
    DEMO_RUNS=0
    trap 'cleanup_scenario' EXIT
    # openbox, unless the scenario names a desktop of its own.
    "${X11_START_DESKTOP:-start_wm}"
    case "${X11_SOUND_SERVER:-}" in
    private) start_sound_server ;;
    pipewire) start_pipewire_server ;;
    none) no_sound_server ;;
    esac
    "$1"
    if [ -n "${X11_SOUND_SERVER:-}" ] && [ -n "${DEMO_PID:-}" ]; then
        step "a logout's SIGTERM ends the program cleanly"
        terminate_demo
    fi
    echo "PASS"
}

cleanup_scenario() {
    # Any may have ended already; the status is the scenario's. A program
    # still running here is in a scenario that failed; it ends before the
    # sound server it may be using.
    if [ -n "${DEMO_PID:-}" ] && kill "$DEMO_PID" 2>/dev/null; then
        local ending=$((SECONDS + X11_TIMEOUT))
        while ! demo_ended && [ $SECONDS -lt $ending ]; do
            sleep 0.05
        done
    fi
    stop_sound_server
    [ -n "${WM_PID:-}" ] && { kill "$WM_PID" 2>/dev/null || true; }
    # Whatever else a scenario started (a compositing manager, say) would
    # keep the wait below from ever ending.
    local others
    others=$(jobs -p)
    [ -n "$others" ] && { kill $others 2>/dev/null || true; }
    # A process that outlives its end request is a fault of its own: it is
    # shown, with its threads' stacks, before it is ended for good.
    local deadline=$((SECONDS + X11_TIMEOUT)) left
    while left=$(jobs -pr) && [ -n "$left" ] && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    left=$(jobs -pr)
    if [ -n "$left" ]; then
        echo "== still running after the end request:" >&2
        local pid
        for pid in $left; do
            ps -o pid=,stat=,etime=,args= -p "$pid" >&2 || true
            command -v gdb >/dev/null \
                && timeout 30 gdb -p "$pid" -batch -ex "thread apply all bt" >&2 2>/dev/null
            kill -9 "$pid" 2>/dev/null || true
        done
    fi
    wait 2>/dev/null
    rm -rf "$WORK_DIR"
    return 0
}
