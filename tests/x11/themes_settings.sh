#!/usr/bin/env bash
# The colour themes and the settings file in the real program, in a real X11 window under
# Xvfb with openbox: a first run's close writes the golden settings file; View > Themes >
# "Light - PeaGreen" through the keyboard turns the text area #FAFAFA on the screen; the
# close keeps the colour, and the next start shows it again.
set -euo pipefail
program=$1
golden=$2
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

fail() { echo "FAIL: $*" >&2; exit 1; }

display=110
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5

unset QT_QPA_PLATFORM
home="$work/home"
mkdir -p "$home" "$work/run" && chmod 700 "$work/run"

start() {
    HOME="$home" XDG_RUNTIME_DIR="$work/run" "$program" >>"$work/app.log" 2>&1 &
    app_pid=$!
    main=""
    for _ in $(seq 100); do
        main=$(xdotool search --onlyvisible --name '^Torvane$' 2>/dev/null | head -n 1) && [ -n "$main" ] && break
        sleep 0.1
    done
    [ -n "$main" ] || fail "main window did not appear"
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
    sleep 0.5
}

# Closes the window through the window manager's key; the program must end with status 0.
close() {
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then fail "program still running after Alt+F4"; fi
    wait "$app_pid" && status=0 || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# Colour (RRGGBB) of the screen in the text area, right of any text, half-way down.
text_area_colour() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xwd -root -silent | convert xwd:- "$work/shot.png"
    convert "$work/shot.png" -format "%[hex:p{$((X + WIDTH - 60)),$((Y + HEIGHT / 2))}]" info:- | cut -c1-6
}

settings="$home/TorvaneSettings.xml"

start
[ ! -e "$settings" ] || fail "settings written at start"
close
cmp "$golden" "$settings" || { diff "$golden" "$settings" >&2 || true; fail "first run's settings differ from the golden file"; }

start
[ "$(text_area_colour)" = "201E2F" ] || fail "text area is #$(text_area_colour) at start"
# View > Themes (last item, reached upwards) > its second item, "Light - PeaGreen".
xdotool key --clearmodifiers alt+v
sleep 0.3
xdotool key Up Right
sleep 0.3
xdotool key Down Return
sleep 0.5
colour=$(text_area_colour)
[ "$colour" = "FAFAFA" ] || fail "text area is #$colour after Light - PeaGreen"
close
grep -q ' editWindow_Color="16448250"' "$settings" || fail "the theme's colour is not in the settings file"

start
colour=$(text_area_colour)
[ "$colour" = "FAFAFA" ] || fail "text area is #$colour after a restart"
close
echo "real window: golden settings at first close, Light - PeaGreen on screen and back after a restart"
