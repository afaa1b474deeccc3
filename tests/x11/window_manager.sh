#!/usr/bin/env bash
# The window manager the real-window tests run under behaves as on a user's desktop: with
# the openbox configuration $1, a plain client (xev) gets the clicks of every button, a
# click gives the focus to the window clicked (and still reaches it), the window has a
# title bar, the keys the editor binds reach the client, Alt+F4 and a left click on the
# title bar's close button close the window.
# Usage: window_manager.sh OPENBOX-RC
set -euo pipefail
wm_config=$(realpath "$1")
source "$(dirname "$0")/session.sh"
start_display

# Opens an xev window named $1, its events logged in $work/$1.log; prints its id.
open_client() {
    xev -name "$1" -geometry 400x300+200+200 >"$work/$1.log" 2>&1 &
    session_pids+=($!)
    wait_window "^$1\$" 30
}

# Waits until the log of client $1 holds a line matching $2.
wait_event() {
    local we_log=$work/$1.log we_pattern=$2
    wait_until 10 'grep -q -E "$we_pattern" "$we_log"'
}

# Waits until client $1 has had a press of button $2 (xev names the button two lines
# below the event).
wait_press() {
    local wp_log=$work/$1.log wp_button=$2
    wait_until 10 'grep -A2 "^ButtonPress" "$wp_log" | grep -q "button $wp_button,"'
}

# The middle of window $1's client area: sets mid_x, mid_y.
middle_of() {
    window_origin "$1"
    mid_x=$((win_x + win_w / 2))
    mid_y=$((win_y + win_h / 2))
}

first=$(open_client first) || fail "no xev window"
wait_focus "$first" || fail "a new window does not take the focus"
middle_of "$first"
xdotool mousemove "$mid_x" "$mid_y"
for button in 1 2 3; do
    xdotool click "$button"
    wait_press first "$button" || fail "button $button does not reach the client"
done

# A title bar: the frame is taller above the client than at its sides.
extents=$(xprop -id "$first" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"$extents"
[ "${top:-0}" -gt "$((${left:-0} + 8))" ] || fail "no title bar: frame extents '$extents'"

# Keys the editor binds reach the client; Alt+F4 closes the window.
xdotool key shift+alt+Down ctrl+alt+Left shift+alt+Right alt+Tab
for key in Down Left Right Tab; do
    wait_event first "keysym 0x[0-9a-f]+, $key\\)" || fail "the key $key did not reach the client"
done

# Focus on click: a second window takes the focus; a click into the first gives it back,
# and the click itself reaches the first.
second=$(open_client second) || fail "no second xev window"
xdotool windowmove "$second" 700 300
wait_focus "$second" || fail "the second window does not take the focus"
presses=$(grep -c '^ButtonPress' "$work/first.log")
middle_of "$first"
xdotool mousemove "$mid_x" "$mid_y" click 1
wait_focus "$first" 10 || fail "a click into the first window does not give it the focus"
wait_until 10 '[ "$(grep -c "^ButtonPress" "$work/first.log")" -gt "$presses" ]' ||
    fail "the click that focused the first window did not reach it"

xdotool key --clearmodifiers alt+F4
wait_gone "$first" 10 || fail "Alt+F4 does not close the window"

# The close button on the title bar.
focus_window "$second" || fail "the second window does not take the focus"
click_close_button "$second"
wait_gone "$second" 10 || fail "a left click on the close button does not close the window"
echo "window manager: buttons 1-3 reach the client, focus on click, title bar, keys, Alt+F4, close button"
