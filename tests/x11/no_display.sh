#!/usr/bin/env bash
# Without any display the program says so in one plain line and ends with status 1.
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: status $status"; exit 1; }
[ "$out" = "torvane: no display to open the window on (DISPLAY is not set)" ] ||
    { echo "FAIL: said: $out"; exit 1; }
echo "no display: plain message"
