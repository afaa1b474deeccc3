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
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
    sleep 0.5
}

# Colour (RRGGBB) of the screen in the text area, right of any text, half-way down.
text_area_colour() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xwd -root -silent | convert xwd:- "$work/shot.png"
    convert "$work/shot.png" -format "%[hex:p{$((X + WIDTH - 60)),$((Y + HEIGHT / 2))}]" info:- | cut -c1-6
}

start_display
settings="$work/home/TorvaneSettings.xml"

start
[ ! -e "$settings" ] || fail "settings written at start"
close_program
cmp "$golden" "$settings" || { diff "$golden" "$settings" >&2 || true; fail "first run's settings differ from the golden file"; }

start
colour=$(text_area_colour)
[ "$colour" = "201E2F" ] || fail "text area is #$colour at start"
# View > Themes (the last item, reached upwards) > its second item, "Light - PeaGreen".
xdotool key --clearmodifiers alt+v
sleep 0.3
xdotool key Up Right
sleep 0.3
xdotool key Down Return
sleep 0.5
colour=$(text_area_colour)
[ "$colour" = "FAFAFA" ] || fail "text area is #$colour after Light - PeaGreen"
close_program
grep -q ' editWindow_Color="16448250"' "$settings" || fail "the theme's colour is not in the settings file"

start
colour=$(text_area_colour)
[ "$colour" = "FAFAFA" ] || fail "text area is #$colour after a restart"
close_program
echo "real window: golden settings at first close, Light - PeaGreen on screen and back after a restart"
