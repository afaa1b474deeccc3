#!/usr/bin/env bash
# Find, Replace all and Comment/Uncomment in the real program under Xvfb with openbox, by
# keyboard alone: Ctrl+F, a word, Enter selects the match in the editor (typing replaces
# it); Ctrl+H with Replace all; Ctrl+/ on two selected lines; the saved file has the
# expected bytes. Run once with the US layout and once with the German one.
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($layout): $*" >&2
    xwd -root -silent 2>/dev/null | convert xwd:- "${TORVANE_SHOT:-/tmp/torvane-find-fail.png}" 2>/dev/null || true
    exit 1
}

display=110
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { layout=none; fail "Xvfb did not start"; }
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5

# Waits until a visible window's name matches $1; prints the newest one's id.
wait_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
window_name() { xdotool getwindowname "$1"; }
active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
wait_active() {
    for _ in $(seq 50); do [[ "$(active_name)" =~ $1 ]] && return 0; sleep 0.1; done
    return 1
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.2; }

session() {
    layout=$1
    setxkbmap "$layout"
    setxkbmap -query | grep -q "^layout: *$layout\$" || fail "layout $layout not set"
    unset QT_QPA_PLATFORM
    mkdir -p "$work/home-$layout" "$work/run-$layout" && chmod 700 "$work/run-$layout"
    HOME="$work/home-$layout" XDG_RUNTIME_DIR="$work/run-$layout" "$program" >"$work/app-$layout.log" 2>&1 &
    app_pid=$!

    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    xdotool windowactivate --sync "$main"
    wait_active '^Torvane' || fail "main window not active"
    xdotool type --delay 20 'alpha beta'
    key Return
    xdotool type --delay 20 'gamma beta'
    key Return
    xdotool type --delay 20 'delta'

    # Find: the match is selected in the editor, which has the focus: typing replaces it.
    key ctrl+f
    wait_active '^Find$' || fail "Ctrl+F opened no Find dialog (active: $(active_name))"
    xdotool type --delay 20 'BETA'
    key Return
    wait_active '^Torvane' || fail "the editor did not get the focus back (active: $(active_name))"
    xdotool type --delay 20 'X'

    # Replace all "a" by "4" (Tab from the "Replace" field: three boxes, the direction,
    # Find more, Replace, Replace all).
    key ctrl+h
    wait_active '^Replace$' || fail "Ctrl+H opened no Replace dialog (active: $(active_name))"
    xdotool type --delay 20 'a'
    key Tab
    xdotool type --delay 20 '4'
    for _ in 1 2 3 4 5 6 7; do key Tab; done
    key space
    sleep 0.5
    box=$(xdotool getactivewindow)
    xdotool getactivewindow getwindowgeometry >/dev/null
    [ "$(window_name "$box")" = "Replace" ] || fail "no Replace message box (active: $(active_name))"
    key Return
    sleep 0.3

    # Comment the first two lines: from the top, Shift+Down selects into line 2.
    xdotool windowactivate --sync "$main"
    wait_active '^Torvane' || fail "main window not active after Replace all"
    key ctrl+Home
    key shift+Down
    key ctrl+slash

    target="$work/saved-$layout.php"
    key ctrl+s
    dialog=$(wait_window '^Save file as$') || fail "Save As dialog did not appear"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool type --delay 10 "$target"
    key Return
    for _ in $(seq 50); do [ -f "$target" ] && break; sleep 0.1; done
    [ -f "$target" ] || fail "no file written"
    printf '//4lph4 X\n//g4mm4 bet4\ndelt4\n' | cmp - "$target" ||
        fail "file bytes differ: $(od -c "$target" | head -5)"

    xdotool windowactivate --sync "$main"
    key alt+F4
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then fail "program still running after Alt+F4"; fi
    wait "$app_pid" || true
    app_pid=
    echo "find and replace ($layout): found, typed over, replaced all, commented, saved"
}

session us
session de
