#!/usr/bin/env bash
# A scenario fails, and does not skip, when a tool it needs is missing: here
# xdotool, and pulseaudio for a scenario that runs a sound server, each left
# out of PATH.
#   missingtools.sh SCENARIO KELWINDOWDEMO
set -euo pipefail
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT

# Runs the scenario with the tool left out and the settings given
# (VARIABLE=VALUE), and checks that it fails naming the tool.
check_missing() { # tool, settings...
    local tool=$1
    shift
    rm -rf "${bin:?}"/*
    ln -s /usr/bin/* "$bin/"
    rm -f "$bin/$tool"
    local status=0 output
    output=$(env PATH="$bin" "$@" bash "$SCENARIO" "$DEMO" 2>&1) || status=$?
    [ "$status" -ne 0 ] || { echo "FAIL: the scenario passed without $tool" >&2; exit 1; }
    grep -q "missing tools: $tool" <<<"$output" \
        || { echo "FAIL: the scenario did not name the missing $tool: $output" >&2; exit 1; }
    echo "without $tool: $output"
}

SCENARIO=$1
DEMO=$2
check_missing xdotool
check_missing pulseaudio X11_SOUND_SERVER=private
echo "PASS"
