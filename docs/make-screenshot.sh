#!/usr/bin/env bash
# Makes docs/screenshot.png: the built program under Xvfb with docs/sample.php open, a
# bookmark set and the caret beside a bracket. Usage: docs/make-screenshot.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
display=:131
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
HOME="$work" XDG_RUNTIME_DIR="$work" "$program" >/dev/null 2>&1 &
app=$!
sleep 2
main=$(xdotool search --onlyvisible --name '^Torvane$' | head -n 1)
xdotool windowfocus --sync "$main"
xdotool key ctrl+o
sleep 1
dialog=$(xdotool search --onlyvisible --name '^Open existing file$' | head -n 1)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$here/sample.php"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$main"
# Without a window manager nothing hands the keyboard back after the dialog: click, as a
# user would.
xdotool mousemove --window "$main" 400 300 click 1
sleep 0.3
# Bookmark 1 on line 5, then the caret just after the "(" of line 3's parameter list.
xdotool key ctrl+Home Down Down Down Down ctrl+shift+1
xdotool key ctrl+Home Down Down End Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left
sleep 1
import -window "$main" "$here/screenshot.png"
echo "wrote $here/screenshot.png"
