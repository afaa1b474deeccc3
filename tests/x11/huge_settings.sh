#!/usr/bin/env bash
# Stored window geometry that does not fit the screen, in the real program under openbox: a
# settings file asking for a 100000 x 100000 window far up and to the left. The window
# appears, its frame (title bar included) lies on the 1280 x 1024 screen, Alt+F4 ends the
# program with status 0, and the close writes a width and a top that fit. The waits have
# the session's limits: how fast the window comes is not measured here.
set -euo pipefail
program=$1
golden=$2
source "$(dirname "$0")/session.sh"
start_display

settings="$work/home/TorvaneSettings.xml"
mkdir -p "$work/home"
sed -e 's/Form1_Width="[0-9]*"/Form1_Width="100000"/' -e 's/Form1_Height="[0-9]*"/Form1_Height="100000"/' \
    -e 's/Form1_Left="[0-9]*"/Form1_Left="-1996"/' -e 's/Form1_Top="[0-9]*"/Form1_Top="-2255"/' \
    "$golden" >"$settings"
grep -q 'Form1_Width="100000"' "$settings" || fail "could not write the settings"

start_program "$program"
main=$(wait_window '^Torvane$') || fail "the main window did not appear"
wait_until 60 'xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
    fail "openbox does not tell the window's frame"
window_origin "$main"
extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
fx=$((win_x - left)) fy=$((win_y - top)) fw=$((win_w + left + right)) fh=$((win_h + top + bottom))
echo "frame ${fw}x${fh} at $fx,$fy"
[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1280 ] && [ $((fy + fh)) -le 1024 ] ||
    fail "the frame ${fw}x${fh} at $fx,$fy does not fit the 1280x1024 screen"

close_program
width=$(sed -n 's/.*Form1_Width="\([-0-9]*\)".*/\1/p' "$settings")
top=$(sed -n 's/.*Form1_Top="\([-0-9]*\)".*/\1/p' "$settings")
[ "$width" -le 1280 ] && [ "$top" -ge 0 ] || fail "the close wrote Width=$width Top=$top"
echo "huge stored size: window ${fw}x${fh} at $fx,$fy on the screen, closed, Width=$width written"
