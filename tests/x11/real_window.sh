#!/usr/bin/env bash
# The whole program in a real X11 window: start it under Xvfb, type, see the caption
# change, save with Ctrl+S through the Save As dialog, find the bytes on disk, close.
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display number.
display=100
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

unset QT_QPA_PLATFORM
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" "$program" >"$work/app.log" 2>&1 &
app_pid=$!
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"

# Waits until a visible window's name matches $1; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
window_name() { xdotool getwindowname "$1"; }

main=$(wait_window '^Torvane$') || fail "main window did not appear"
xdotool windowfocus --sync "$main"
xdotool type --delay 20 '<?php echo "hi";'
sleep 0.5
[ "$(window_name "$main")" = "Torvane *" ] || fail "caption is '$(window_name "$main")' after typing"

target="$work/saved.php"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save file as$') || fail "Save As dialog did not appear"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 10 "$target"
xdotool key Return
for _ in $(seq 50); do [ -f "$target" ] && break; sleep 0.1; done
[ -f "$target" ] || fail "no file written"
printf '<?php echo "hi";\n' | cmp - "$target" || fail "file bytes differ"
xdotool windowfocus --sync "$main"
for _ in $(seq 30); do [ "$(window_name "$main")" = "Torvane" ] && break; sleep 0.1; done
[ "$(window_name "$main")" = "Torvane" ] || fail "caption is '$(window_name "$main")' after saving"

# Close: nothing unsaved, so the program ends at once with status 0.
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then fail "program still running after Alt+F4"; fi
wait "$app_pid" && status=0 || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "real window: typed, saved through the dialog, closed"
