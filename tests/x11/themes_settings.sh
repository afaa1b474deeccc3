#!/usr/bin/env bash
# The colour themes and the settings file in the real program, in a real X11 window under
# Xvfb with openbox: a first run's close writes the golden settings file; View > Themes >
# "Light - PeaGreen" through the keyboard turns the text area #FAFAFA on the screen; the
# close keeps the colour, and the next start shows it again.
set -euo pipefail
program=$1
golden=$2
. "$(dirname "$0")/session.sh"

start() {
    start_program "$program"
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    focus_window "$main" || fail "the main window does not take the focus"
}

# Waits until the text area, right of any text and half-way down, shows colour $1.
expect_text_area() {
    window_origin "$main"
    wait_pixel $((win_x + win_w - 60)) $((win_y + win_h / 2)) "$1" || fail "text area is $last_pixel $2"
}

start_display
settings="$work/home/TorvaneSettings.xml"

start
[ ! -e "$settings" ] || fail "settings written at start"
close_program
cmp "$golden" "$settings" || { diff "$golden" "$settings" >&2 || true; fail "first run's settings differ from the golden file"; }

start
expect_text_area "#201e2f" "at start"
# View > Themes (the last item, reached upwards) > its second item, "Light - PeaGreen".
before=$(visible_windows)
xdotool key --clearmodifiers alt+v
menu=$(wait_new_window "$before") || fail "Alt+V opened no menu"
before=$(visible_windows)
xdotool key Up Right
wait_new_window "$before" >/dev/null || fail "View > Themes opened no menu"
xdotool key Down Return
wait_gone "$menu" || fail "the View menu stays open"
expect_text_area "#fafafa" "after Light - PeaGreen"
close_program
grep -q ' editWindow_Color="16448250"' "$settings" || fail "the theme's colour is not in the settings file"

start
expect_text_area "#fafafa" "after a restart"
close_program
echo "real window: golden settings at first close, Light - PeaGreen on screen and back after a restart"
